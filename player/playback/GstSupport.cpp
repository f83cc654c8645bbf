/*
 * Process-wide setup and small conversions around GStreamer: the library's start and the soundfont
 * search each run on first use and hold for the process, while taking over an element and wording
 * an error keep no state.
 */
#include "player/playback/GstSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <mutex>

namespace gstsupport {

void ensureInitialised()
{
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

ElementPtr adopt(GstElement *element)
{
    // Sinking turns a new element's floating reference into the owned one, so its count stays 1
    // and the pointer's release frees it.
    if (element)
        gst_object_ref_sink(element);
    return ElementPtr(element);
}

static QByteArray findSoundFont()
{
    // The desktop's data folders first; the fixed ones cover a bare session (a build machine, a
    // test run) whose list lacks /usr/share.
    QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    folders << "/usr/local/share" << "/usr/share";
    const QStringList names{"sounds/sf2/FluidR3_GM.sf2", "sounds/sf2/default-GM.sf2",
                            "soundfonts/FluidR3_GM.sf2", "soundfonts/default.sf2",
                            "sounds/sf2/TimGM6mb.sf2", "sounds/sf2/FluidR3_GS.sf2"};
    // Name outranks folder: FluidR3_GM.sf2 in /usr/share wins over default-GM.sf2 in the user's
    // own folder.
    for (const QString &name : names)
        for (const QString &folder : folders) {
            const QFileInfo candidate(QDir(folder).filePath(name));
            if (candidate.isFile() && candidate.isReadable())
                return QFile::encodeName(candidate.absoluteFilePath());
        }
    return {};
}

const QByteArray &soundFontPath()
{
    // An empty result is kept too, so a soundfont installed later is found only after a restart.
    static const QByteArray path = findSoundFont();
    return path;
}

QString errorText(GstMessage *message)
{
    GError *error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    // Copied before the error owning the text is freed.
    QString text = error && error->message ? QString::fromUtf8(error->message) : QString();
    if (error)
        g_error_free(error);
    return text.isEmpty() ? QStringLiteral("The file cannot be played.") : text;
}

} // namespace gstsupport
