#pragma once

#include <QDialog>

namespace Ui {
class About;
}

// The about box: the program's icon, title with version, and build date.
class About : public QDialog
{
    Q_OBJECT
public:
    explicit About(QWidget *parent = nullptr);
    ~About() override;

    static const QString kVersion;

    // "AppTitle" from the executable's version block, or "DurezIzedavi" without one.
    static QString ApplicationTitle();
    // A compiler date text ("MMM d yyyy", day padded by a space) as "yyyy-MM-dd";
    // a text that cannot be read is returned unchanged.
    static QString FormatBuildDate(const QString &compilerDate);

private:
    Ui::About *m_ui;
};
