#pragma once
// The unit's command language: a received command line and the unit's state give the lines
// the unit answers with and the notifications of whatever the command changed. No sockets and
// no timers; UnitSim delivers the reply (and carries out a reboot).

#include "unitsimstate.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class UnitSimInterpreter
{
public:
    struct Reply
    {
        QList<QByteArray> answer; // the lines answering the command, without CR LF
        QList<UnitSimState::Notification> notifies;
        bool reboot = false; // "reboot": no answer, the connection goes and the unit restarts
    };

    // A received line as the unit's reader takes it.
    struct Line
    {
        QString text;           // the command, line end and NUL bytes removed
        bool malformed = false; // strict framing: not a command; `complaint` is all it gets
        QByteArray complaint;
    };

    explicit UnitSimInterpreter(UnitSimState &state) : m_state(state) {}

    // `raw`: the bytes received before an LF, telnet commands removed.
    Line read(const QByteArray &raw) const;

    // One command line (without its line end) as the unit's shell runs it.
    Reply execute(const QString &line);

private:
    Reply run(const QString &line);
    Reply getDev(const QString &line, const QString &key);
    Reply setDev(const QString &line, const QString &rest);
    bool setDevState(const QString &rest, const QStringList &tokens, QString *key, QString *now);
    bool setDevOutput(const QString &rest, const QStringList &tokens, QString *now);
    bool setDevSetting(const QString &rest, const QStringList &tokens, QString *key, QString *now);
    Reply invdo(const QString &line, bool set, const QStringList &tokens);
    Reply inado(const QString &line, const QStringList &tokens);
    Reply outvdo(const QString &line, const QStringList &tokens);
    Reply olderForm(const QString &line, bool *handled);
    void switchDisplay(const QString &path, const QString &value);

    UnitSimState &m_state;
};
