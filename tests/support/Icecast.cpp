/*
 * Runs a local icecast2 from a configuration written at each start, and runs the source programs
 * that feed its mounts. Readiness is found by polling: start() tries TCP connections, and the feed
 * methods ask for the mount over HTTP until it answers 200 or the source ends. The server has to
 * be started before a mount is fed or given a title. Server and source processes belong to the
 * object, and stop(), which start() and the destructor call too, ends them all.
 */
#include "tests/support/Icecast.h"
#include "tests/support/Fixtures.h"
#include "tests/support/RadioServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>
#include <cstdio>
#include <unistd.h>

namespace fixtures {
namespace {

const QString kSourcePassword = QStringLiteral("quenlo-source");
const QString kAdminPassword = QStringLiteral("quenlo-admin");
// Bounds each wait for a process to start and, separately, each polling loop, so one call can take
// longer than this.
constexpr int kPatienceMs = 30000;

// Asks the process to leave, gives it 10 seconds and then kills it. One that has already ended is
// left alone.
void end(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.closeWriteChannel();
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
}

} // namespace

// The port is settled once here and kept, so addresses from url() still hold after stop() and
// start().
Icecast::Icecast(const QString &folder, int port) : folder_(folder), port_(port > 0 ? port : UnusedPort()) {}

Icecast::~Icecast()
{
    stop();
}

bool Icecast::start()
{
    // A second start must not find the old server on the port. The sources go with it, so mounts
    // have to be fed again.
    stop();
    const QString logs = folder_ + QStringLiteral("/icecast-log");
    // The way to its logs is open to the user it runs as once it has given root up.
    QFile::setPermissions(folder_, QFileDevice::Permissions(0x7755));
    // Without this, the failure message below could show errors from an earlier run.
    QFile::remove(logs + QStringLiteral("/error.log"));
    if (!QDir().mkpath(logs))
        return false;
    // Qt's permission flags take one hex digit each for owner, user, group and others, so 0x7777
    // is mode 0777. When started by root the server writes its logs as nobody, who does not own
    // this folder.
    QFile::setPermissions(logs, QFileDevice::Permissions(0x7777));
    const bool root = ::geteuid() == 0;
    // Only root may change user, so the changeowner element is left out otherwise. The log path
    // and that element go into one arg() call, which fills both places at once: a "%5" in the
    // folder's name stays as it is.
    const QString config = QStringLiteral(
        "<icecast>\n"
        "  <limits><clients>20</clients><sources>4</sources><queue-size>524288</queue-size>"
        "<client-timeout>30</client-timeout><header-timeout>15</header-timeout><source-timeout>10</source-timeout>"
        "<burst-size>0</burst-size></limits>\n"
        "  <authentication><source-password>%1</source-password><admin-user>admin</admin-user>"
        "<admin-password>%2</admin-password></authentication>\n"
        "  <hostname>127.0.0.1</hostname><location>tests</location><admin>tests@localhost</admin>\n"
        "  <listen-socket><port>%3</port><bind-address>127.0.0.1</bind-address></listen-socket>\n"
        "  <paths><basedir>/usr/share/icecast2</basedir><logdir>%4</logdir><webroot>/usr/share/icecast2/web</webroot>"
        "<adminroot>/usr/share/icecast2/admin</adminroot></paths>\n"
        "  <logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog><loglevel>2</loglevel></logging>\n"
        "  <security><chroot>0</chroot>%5</security>\n"
        "</icecast>\n")
                               .arg(kSourcePassword, kAdminPassword)
                               .arg(port_)
                               .arg(logs,
                                    root ? QStringLiteral("<changeowner><user>nobody</user><group>nogroup</group></changeowner>")
                                         : QString());
    const QString configFile = folder_ + QStringLiteral("/icecast.xml");
    if (!writeAll(configFile, config.toUtf8()))
        return false;
    QFile::setPermissions(configFile, QFileDevice::Permissions(0x6644));
    server_ = std::make_unique<QProcess>();
    server_->setProcessChannelMode(QProcess::MergedChannels);
    server_->start(QStringLiteral("icecast2"), {QStringLiteral("-c"), configFile});
    if (!server_->waitForStarted(kPatienceMs))
        return false;
    const QDeadlineTimer deadline(kPatienceMs);
    // A started process is not yet listening, hence the probing. The loop also ends as soon as the
    // server exits, so a rejected configuration does not cost the full wait.
    while (!deadline.hasExpired() && server_->state() == QProcess::Running) {
        QTcpSocket probe;
        probe.connectToHost(QStringLiteral("127.0.0.1"), quint16(port_));
        if (probe.waitForConnected(1000))
            return true;
        QThread::msleep(50);
    }
    std::fprintf(stderr, "icecast2 did not start: %s\n%s\n", server_->readAll().constData(),
                 readAll(logs + QStringLiteral("/error.log")).constData());
    return false;
}

void Icecast::stop()
{
    // Sources end before the server, while their connection still stands.
    for (auto &source : sources_)
        end(*source);
    sources_.clear();
    if (server_)
        end(*server_);
    server_.reset();
}

QString Icecast::url(const QString &mount) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(mount);
}

bool Icecast::mountPlays(const QString &mount, const QProcess &source)
{
    const QDeadlineTimer deadline(kPatienceMs);
    // Each round uses a new connection, dropped at the end of the round, so the probes do not pile
    // up against the server's client limit. Only the status line matters; any answer but 200 means
    // another try after 200 ms.
    while (!deadline.hasExpired() && source.state() == QProcess::Running) {
        QTcpSocket listener;
        listener.connectToHost(QStringLiteral("127.0.0.1"), quint16(port_));
        if (listener.waitForConnected(1000)) {
            listener.write(QStringLiteral("GET %1 HTTP/1.0\r\n\r\n").arg(mount).toLatin1());
            QByteArray answer;
            while (!answer.contains("\r\n") && listener.waitForReadyRead(2000))
                answer += listener.readAll();
            if (answer.startsWith("HTTP/1.0 200") || answer.startsWith("HTTP/1.1 200"))
                return true;
        }
        QThread::msleep(200);
    }
    return false;
}

bool Icecast::feedMp3(const QString &mount, const QString &mp3, const QString &stationName)
{
    // A server just started again may turn a source away while it settles (seen under the
    // sanitizers' load): ffmpeg then ends at once, and is started again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (startFfmpeg(mount, mp3, stationName))
            return true;
        QThread::msleep(500);
    }
    return false;
}

bool Icecast::startFfmpeg(const QString &mount, const QString &mp3, const QString &stationName)
{
    auto ffmpeg = std::make_unique<QProcess>();
    ffmpeg->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Standard output is discarded while errors go to the test's own error stream, so nobody has
    // to read from the process.
    ffmpeg->setStandardOutputFile(QProcess::nullDevice());
    // -re sends the file at playing speed, as a live station would, instead of as fast as it can
    // be read. -stream_loop -1 repeats it without end, and copy passes the MP3 data on without
    // encoding it again.
    ffmpeg->start(QStringLiteral("ffmpeg"),
                  {QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                   QStringLiteral("error"), QStringLiteral("-re"), QStringLiteral("-stream_loop"), QStringLiteral("-1"),
                   QStringLiteral("-i"), mp3, QStringLiteral("-c:a"), QStringLiteral("copy"), QStringLiteral("-content_type"),
                   QStringLiteral("audio/mpeg"), QStringLiteral("-ice_name"), stationName, QStringLiteral("-f"),
                   QStringLiteral("mp3"),
                   QStringLiteral("icecast://source:%1@127.0.0.1:%2%3").arg(kSourcePassword).arg(port_).arg(mount)});
    if (!ffmpeg->waitForStarted(kPatienceMs))
        return false;
    // Stored before the wait, so that stop() ends the process even when the mount never plays. The
    // local pointer is empty from here on, hence sources_.back().
    sources_.push_back(std::move(ffmpeg));
    return mountPlays(mount, *sources_.back());
}

bool Icecast::feedOgg(const QString &mount, const QStringList &oggFiles, double seconds)
{
    auto source = std::make_unique<QProcess>();
    source->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The script is looked up beside this source file, so the source tree must be there when the
    // tests run.
    const QString script = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/ogg_source.py");
    source->start(QStringLiteral("/usr/bin/python3"), QStringList{script, QStringLiteral("127.0.0.1"), QString::number(port_),
                                                                  mount, kSourcePassword, QString::number(seconds)}
                                                          + oggFiles);
    if (!source->waitForStarted(kPatienceMs))
        return false;
    sources_.push_back(std::move(source));
    return mountPlays(mount, *sources_.back());
}

bool Icecast::setTitle(const QString &mount, const QString &title)
{
    // Encoding keeps a title such as "A & B" in one parameter. Mount and title must go into the
    // same arg() call: "/live" becomes "%2Flive", and a separate call for the title would take
    // that "%2" for a place to fill.
    const QString query = QStringLiteral("http://127.0.0.1:%1/admin/metadata?mount=%2&mode=updinfo&song=%3")
                              .arg(port_)
                              .arg(QString::fromLatin1(QUrl::toPercentEncoding(mount)),
                                   QString::fromLatin1(QUrl::toPercentEncoding(title)));
    QByteArray answer;
    // curl exits with 0 even when the server answers with an HTTP error, so the text of the answer
    // decides.
    return run(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-m"), QStringLiteral("10"), QStringLiteral("-u"),
                                        QStringLiteral("admin:") + kAdminPassword, query},
               &answer)
           && answer.contains("successful");
}

} // namespace fixtures
