#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class CHOIDev;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// What the room settings page and the batch settings panel share: the three areas (copy from
// a room, apply to rooms, a settings file), the profile those areas produce and its command
// lines. A profile comes from a unit (COPY SETTINGS: the unit's answer is offered for saving
// as a file, unchanged, and translated) or from a file (BROWSE). The lines stay until the next
// profile replaces them, so APPLY can be repeated.
//
// The profile's bytes are never converted: the file holds what the unit sent, a file is read
// as it is, and the translation keeps the text, so every name reaches the target unit as the
// source unit wrote it.
class SettingProfileForm : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTipsMs = 10000;
    // What a unit's row or the room page says when lines of a profile ended failed.
    static QString FailedLinesText(int nFailed, int nLines);
    // What the page says when the unit's copy request ended unanswered.
    static QString CopyUnansweredText(const CHOIDev *pDev);
    // Larger than any profile a unit writes: such a file is not read (no profile in it).
    static constexpr qint64 kMaxProfileBytes = 16 * 1024 * 1024;

    explicit SettingProfileForm(QWidget *parent = nullptr);

    QPushButton *CopyButton() const { return m_pBtnCopy; }
    QPushButton *BrowseButton() const { return m_pBtnBrowse; }
    QPushButton *ApplyButton() const { return m_pBtnApply; }
    QLabel *RoomLabel() const { return m_pLabelRoom; }
    QLabel *TipsLabel() const { return m_pLabelTips; }
    // The row of the APPLY button and the area below it, for what a page adds.
    QBoxLayout *ApplyRow() const { return m_pApplyRow; }
    QBoxLayout *LowerArea() const { return m_pLowerArea; }

    const QStringList &Commands() const { return m_listCommands; }
    QString ProfilePath() const { return m_strProfilePath; }
    QString ProfileDir() const { return m_strProfileDir; }
    bool IsCopied() const { return m_bCopied; }
    bool IsTipShowing() const { return m_pTipsTimer != nullptr; }

    // A copy was asked for: the next answer counts.
    void BeginCopy() { m_bCopied = false; }
    // The source unit's answer to "sync pfs": offered for saving unchanged, then translated.
    // Ignored once a copy has been handled, until the next BeginCopy.
    void TakeProfile(const QByteArray &profile);
    // What follows the save dialog: strFile (empty when the dialog was cancelled) gets the
    // answer unchanged, then the answer is translated. A file that cannot be created leaves
    // the lines as they were and the copy not handled.
    void TakeProfileSavedAs(const QByteArray &profile, const QString &strFile);
    // Asks for a profile file and loads it.
    void Browse();
    // Reads the file as it is and translates it (a file that holds no profile gives no
    // lines); false, after telling the user, when it cannot be opened.
    bool LoadProfileFile(const QString &strFile);
    // Logs the lines as they will go out ("+++Order [n] = line").
    void LogCommands() const;

public slots:
    void slt_timeoutTips();

private:
    void ShowTips();
    void ReplaceCommands(const QByteArray &profile);

    QPushButton *m_pBtnCopy;
    QPushButton *m_pBtnBrowse;
    QPushButton *m_pBtnApply;
    QLabel *m_pLabelRoom;
    QLabel *m_pLabelTips;
    QLineEdit *m_pEditPath;
    QBoxLayout *m_pApplyRow;
    QBoxLayout *m_pLowerArea;

    QString m_strProfilePath;
    QString m_strProfileDir; // ends with "/"
    QStringList m_listCommands;
    bool m_bCopied = false;
    QPointer<QTimer> m_pTipsTimer; // only while a tip shows
};
