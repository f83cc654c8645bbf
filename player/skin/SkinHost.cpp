/*
 * Maps each control the skin touches to its object name.
 */
#include "player/skin/SkinHost.h"

QString skinControlName(SkinControl control)
{
    switch (control) {
    case SkinControl::imgPrev: return QStringLiteral("imgPrev");
    case SkinControl::imgPlay: return QStringLiteral("imgPlay");
    case SkinControl::imgPause: return QStringLiteral("imgPause");
    case SkinControl::imgStop: return QStringLiteral("imgStop");
    case SkinControl::imgNext: return QStringLiteral("imgNext");
    case SkinControl::Picture2: return QStringLiteral("Picture2");
    case SkinControl::Picture3: return QStringLiteral("Picture3");
    case SkinControl::Picture4: return QStringLiteral("Picture4");
    case SkinControl::cmdShowPlaylist: return QStringLiteral("cmdShowPlaylist");
    }
    // Reached only by a value outside the enum's names. The switch has no default, so a compiler
    // can warn when a new control lacks its case.
    return {};
}
