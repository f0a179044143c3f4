#pragma once

#include <QDialog>

namespace Ui {
class DlgServiceSupport;
}

// The contact box: one link to the support page, opened with the desktop's browser; when no
// browser takes it, a message names the address so it can be opened by hand.
class DlgServiceSupport : public QDialog
{
    Q_OBJECT
public:
    explicit DlgServiceSupport(QWidget *parent = nullptr);
    ~DlgServiceSupport() override;

    // The maker's contact page, used while the ini file's "SUPPORT"/"url" names none.
    static const QString kSupportUrl;
    // The address the link opens: "SUPPORT"/"url" of the ini file, else kSupportUrl.
    static QString SupportUrl();

public slots:
    void openUrl(QString url);

private:
    Ui::DlgServiceSupport *m_ui;
};
