/*
 * Reads a style sheet file, at most 4 MiB of it, and applies it to the whole application, showing
 * an error box when the file cannot be opened.
 */
#include "ui/common/loadstylesheet.h"

#include "core/common/logging.h"
#include "ui/common/messagebox.h"

#include <QApplication>
#include <QFile>

namespace {
// A style sheet is a few kilobytes; anything far larger is not ours.
const qint64 kMaxStyleSheetSize = 4 * 1024 * 1024;
} // namespace

bool LoadStyleSheet(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcUi) << "@@@ cannot open style sheet" << path << file.errorString();
        ShowCriticalBox(nullptr, QApplication::translate("LoadStyleSheet", "Error"),
                        QApplication::translate("LoadStyleSheet", "Cannot find qss file!"));
        return false;
    }
    QByteArray bytes = file.read(kMaxStyleSheetSize);
    // Text after the first NUL byte is not applied.
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    // Latin-1 turns each byte into one character, so no byte sequence can fail to decode.
    qApp->setStyleSheet(QString::fromLatin1(bytes));
    return true;
}
