// orvix-unitsim: serves a fleet of simulated units for the demo and the benchmarks.
// Run it inside scripts/netns-run. See tools/unitsim/README.md.

#include "unitsimcontrol.h"
#include "unitsimfleet.h"
#include "unitsimfleetfile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <sys/resource.h>

namespace {

// Applied through setRecordLimit to every unit in the loop below.
constexpr int kRecordLimit = 500; // a demo runs for hours: each unit keeps its last lines only

// Each unit holds two listening sockets and a discovery reply socket: lift the soft limit.
void raiseFileLimit()
{
    rlimit rl{};
    // Raises the soft limit only when it is below the hard limit. The result of setrlimit is not
    // checked.
    if (getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur < rl.rlim_max) {
        rl.rlim_cur = rl.rlim_max;
        setrlimit(RLIMIT_NOFILE, &rl);
    }
}

// Returns the VmRSS value from /proc/self/status, for example "VmRSS:   20480 kB" becomes "20480
// kB" after mid(6) and simplified(). It returns "?" when the file can't be opened or has no such
// line.
QByteArray residentMemory()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return "?";
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).simplified();
    return "?";
}

} // namespace

int main(int argc, char *argv[])
{
    // Thousands of units are thousands of sockets: Qt's own event loop keeps them in a hash,
    // the GLib one walks all of them at every turn. Whoever sets the variable keeps the choice.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvix-unitsim"));
    // Called before the fleet is built, so every unit's listening sockets count against the raised
    // limit.
    raiseFileLimit();

    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("Simulated TX/RX units on 127.0.x.y (run inside scripts/netns-run)."));
    p.addHelpOption();
    const QCommandLineOption fleetOpt(
        QStringLiteral("fleet"), QStringLiteral("Fleet description file (JSON)."), QStringLiteral("file"));
    const QCommandLineOption genOpt(QStringLiteral("generate"), QStringLiteral("Generate N units."),
                                    QStringLiteral("N"));
    const QCommandLineOption buildingsOpt(QStringLiteral("buildings"),
                                          QStringLiteral("Buildings for --generate (3)."),
                                          QStringLiteral("B"), QStringLiteral("3"));
    const QCommandLineOption floorsOpt(QStringLiteral("floors"),
                                       QStringLiteral("Floors per building for --generate (4)."),
                                       QStringLiteral("F"), QStringLiteral("4"));
    const QCommandLineOption controlOpt(QStringLiteral("control-port"),
                                        QStringLiteral("Control port on 127.0.0.1 (5600; 0: none)."),
                                        QStringLiteral("port"), QStringLiteral("5600"));
    const QCommandLineOption stdinOpt(QStringLiteral("stdin"),
                                      QStringLiteral("Also read control commands from standard input."));
    const QCommandLineOption rebootOpt(QStringLiteral("reboot-delay"),
                                       QStringLiteral("Reboot delay of every unit in ms."),
                                       QStringLiteral("ms"));
    const QCommandLineOption userOpt(QStringLiteral("login-user"),
                                     QStringLiteral("Telnet login user name of generated units (root)."),
                                     QStringLiteral("name"));
    const QCommandLineOption noDigestOpt(
        QStringLiteral("no-upload-digest"),
        QStringLiteral("Uploads are framed and counted but keep no MD5 of the file (benchmarks)."));
    p.addOptions(
        {fleetOpt, genOpt, buildingsOpt, floorsOpt, controlOpt, stdinOpt, rebootOpt, userOpt, noDigestOpt});
    p.process(app);

    // Usage errors exit with 2; a failed fleet file prints the loader's own error text.
    UnitSimFleet fleet;
    if (p.isSet(fleetOpt)) {
        QString error;
        if (!UnitSimFleetFile::load(p.value(fleetOpt), fleet, &error)) {
            fprintf(stderr, "orvix-unitsim: %s\n", qPrintable(error));
            return 2;
        }
    }
    // Checks the count before generating. Text that is not a number converts to 0 and is rejected.
    if (p.isSet(genOpt) &&
        (p.value(genOpt).toInt() < 1 || p.value(genOpt).toInt() > UnitSimFleet::kMaxUnits)) {
        fprintf(stderr, "orvix-unitsim: --generate takes 1 to %d units\n", UnitSimFleet::kMaxUnits);
        return 2;
    }
    if (p.isSet(genOpt))
        UnitSimFleetFile::generate(fleet, p.value(genOpt).toInt(), p.value(buildingsOpt).toInt(),
                                   p.value(floorsOpt).toInt(),
                                   p.isSet(userOpt) ? p.value(userOpt) : UnitSimDefaults::telnetUser());
    // Reached with neither option, or with a file that describes no units.
    if (fleet.size() == 0) {
        fprintf(stderr, "orvix-unitsim: no units (use --fleet FILE or --generate N)\n");
        return 2;
    }
    // Overrides the reboot delay of every unit, including units from the fleet file.
    if (p.isSet(rebootOpt))
        for (UnitSim *u : fleet.units())
            u->setRebootDelay(p.value(rebootOpt).toInt());

    int listenErrors = 0;
    for (UnitSim *u : fleet.units()) {
        // Counts units with any recorded error. At this point those can only come from listening
        // or binding in the UnitSim constructor.
        listenErrors += u->errors().isEmpty() ? 0 : 1;
        u->setRecordLimit(kRecordLimit);
        u->setUploadDigest(!p.isSet(noDigestOpt));
    }

    UnitSimControl control(&fleet);
    QObject::connect(&control, &UnitSimControl::quitRequested, &app, &QCoreApplication::quit);
    // A port of 0 means no control port; a listen failure is reported but does not stop the
    // simulator.
    const quint16 port = quint16(p.value(controlOpt).toUInt());
    if (port && !control.listen(port))
        fprintf(stderr, "orvix-unitsim: cannot listen on control port %u\n", port);
    if (p.isSet(stdinOpt))
        control.readStandardInput();

    // One ready line for scripts to wait on, flushed at once. fleet.size() is at least 1 here, so
    // unit(0) and the last unit exist.
    printf("orvix-unitsim ready: %d units, %s to %s, discovery %s, %d units failed to listen, control port "
           "%u, memory %s\n",
           fleet.size(), qPrintable(fleet.unit(0)->ip()), qPrintable(fleet.unit(fleet.size() - 1)->ip()),
           fleet.discoveryListening() ? "on" : "OFF", listenErrors, port, residentMemory().constData());
    fflush(stdout);
    return app.exec();
}
