#pragma once

#include <QDialog>

namespace Ui {
class DlgLogoModify;
}

// Replaces the logo shown in the main window with a PNG of at most 292 x 80 pixels.
class DlgLogoModify : public QDialog
{
    Q_OBJECT
public:
    explicit DlgLogoModify(QWidget *parent = nullptr);
    ~DlgLogoModify() override;

    // Checks the chosen image and copies it over the logo file, asking first when a
    // logo exists; emits sig_onUpdateLogo() and returns true when the logo was replaced.
    bool UploadLogo(const QString &strFile);

signals:
    void sig_onUpdateLogo();

private slots:
    void on_btnUpload_clicked();

private:
    Ui::DlgLogoModify *m_ui;
    QString m_strLastDir;
};
