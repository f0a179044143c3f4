// orvix-sheetread PATH
//
// Reads the first used column of the first sheet of the spreadsheet file PATH (.xlsx or
// .xls) and writes the answer to standard output as one JSON object:
//   {"result": <CSpreadsheetReader::E_ReadResult>, "column": ["text", ...]}
// The manager runs it as a short-lived child under limits of memory and processor time
// (CSheetReadJob), so that a damaged or hostile file, or a fault in a library reading it,
// ends this process at worst and never the manager.
#include "core/spreadsheet/spreadsheetreader.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <cstdlib>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

constexpr quint64 kMemoryLimitBytes = 1024ULL * 1024 * 1024;
constexpr quint64 kCpuLimitSeconds = 60;

void setLimit(int resource, quint64 value)
{
#ifdef Q_OS_UNIX
    rlimit limit;
    limit.rlim_cur = rlim_t(value);
    limit.rlim_max = rlim_t(value);
    setrlimit(resource, &limit);
#else
    Q_UNUSED(resource);
    Q_UNUSED(value);
#endif
}

void applyLimits()
{
#ifdef Q_OS_UNIX
    setLimit(RLIMIT_CORE, 0); // a crash leaves no core file behind
    setLimit(RLIMIT_CPU, kCpuLimitSeconds);
    // The address sanitizer reserves terabytes of address space for its shadow memory;
    // under it the reader's own bounds have to do.
    if (!kAddressSanitizer)
        setLimit(RLIMIT_AS, kMemoryLimitBytes);
#endif
}

} // namespace

int main(int argc, char **argv)
{
    applyLimits();
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvix-sheetread PATH\n");
        return 64;
    }
    QStringList column;
    const CSpreadsheetReader::E_ReadResult result =
        CSpreadsheetReader::ReadFirstColumn(QFile::decodeName(argv[1]), column);
    QJsonObject answer;
    answer.insert(QStringLiteral("result"), int(result));
    answer.insert(QStringLiteral("column"), QJsonArray::fromStringList(column));
    const QByteArray json = QJsonDocument(answer).toJson(QJsonDocument::Compact);
    const bool written =
        std::fwrite(json.constData(), 1, size_t(json.size()), stdout) == size_t(json.size()) &&
        std::fflush(stdout) == 0;
    // The answer is out: end at once, without running the libraries' clean-up at exit.
    std::_Exit(written ? 0 : 74);
}
