#pragma once

#include <QDialog>

namespace Ui {
class DlgServiceSupport;
}

// The contact box: one link to the support page, opened with the desktop's browser.
class DlgServiceSupport : public QDialog
{
    Q_OBJECT
public:
    explicit DlgServiceSupport(QWidget *parent = nullptr);
    ~DlgServiceSupport() override;

    static const QString kSupportUrl;

public slots:
    void openUrl(QString url);

private:
    Ui::DlgServiceSupport *m_ui;
};
