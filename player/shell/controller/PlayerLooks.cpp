// The controller's colours and fonts: the values it keeps for the controls, and what the skin and
// the settings ask of them. The view only paints what it is given.
#include "player/shell/controller/PlayerController.h"

#include "player/settings/ColorValue.h"

#include <QFontInfo>
#include <QGuiApplication>

namespace {

// The controls that share the "other" text colour and font.
constexpr TextControl kOtherText[] = {TextControl::Label1, TextControl::Label2, TextControl::cbRepeat,
                                      TextControl::cbShuffle};
// The controls whose background is the window's.
constexpr BackControl kWindowBack[] = {BackControl::frmMain, BackControl::cbRepeat, BackControl::cbShuffle};

} // namespace

// ---- colours: the one place that keeps the values and paints the controls ----

qint32 PlayerController::foreColor(TextControl control) const
{
    return control == TextControl::lstPlayList1 ? playlistFore_ : otherFore_;
}

void PlayerController::setForeColor(TextControl control, qint32 color)
{
    if (control == TextControl::lstPlayList1)
        playlistFore_ = color;
    else if (control == TextControl::cbRepeat)
        otherFore_ = color;
    view_.setForeColor(control, ColorFromValue(color));
}

qint32 PlayerController::backColor(BackControl control) const
{
    return control == BackControl::lstPlayList1 ? playlistBack_ : windowBack_;
}

void PlayerController::setBackColor(BackControl control, qint32 color)
{
    if (control == BackControl::lstPlayList1)
        playlistBack_ = color;
    else if (control == BackControl::frmMain)
        windowBack_ = color;
    view_.setBackColor(control, ColorFromValue(color));
}

// ---- fonts: kept here, shown by the view ----

FontChoice PlayerController::font(TextControl control) const
{
    // What the control draws with: what was set on it, the rest the application's font.
    const QFont f = fonts_[std::size_t(control)].resolve(QGuiApplication::font());
    // A font given in pixels still has a size in points: the one it is drawn at.
    const double points = f.pointSizeF() > 0 ? f.pointSizeF() : QFontInfo(f).pointSizeF();
    return {f.family(), points, f.bold(), f.italic()};
}

template <class Change>
void PlayerController::changeFont(TextControl control, Change change)
{
    QFont &kept = fonts_[std::size_t(control)];
    change(kept);
    // Only what was set goes over the control's inherited font, as before any change.
    view_.setFont(control, kept);
}

void PlayerController::setFontName(TextControl control, const QString &name)
{
    changeFont(control, [&](QFont &f) { f.setFamily(name); });
}

void PlayerController::setFontSize(TextControl control, int points)
{
    changeFont(control, [&](QFont &f) { f.setPointSize(points); });
}

void PlayerController::setFontBold(TextControl control, bool bold)
{
    changeFont(control, [&](QFont &f) { f.setBold(bold); });
}

void PlayerController::setFontItalic(TextControl control, bool italic)
{
    changeFont(control, [&](QFont &f) { f.setItalic(italic); });
}

// ---- SkinHost: the colours a skin reads ----

QColor PlayerController::playlistTextColor() const { return ColorFromValue(foreColor(TextControl::lstPlayList1)); }
QColor PlayerController::songLabelTextColor() const { return ColorFromValue(foreColor(TextControl::Label1)); }
void PlayerController::setShowPlaylistTextColor(const QColor &color) { view_.setShowPlaylistTextColor(color); }

// ---- SettingsHost: the colours and fonts the settings set ----

void PlayerController::setPlaylistForeColor(qint32 color) { setForeColor(TextControl::lstPlayList1, color); }
void PlayerController::setPlaylistBackColor(qint32 color) { setBackColor(BackControl::lstPlayList1, color); }
QString PlayerController::playlistFontName() const { return font(TextControl::lstPlayList1).name; }
void PlayerController::setPlaylistFontName(const QString &name) { setFontName(TextControl::lstPlayList1, name); }

void PlayerController::setOtherForeColor(qint32 color)
{
    for (const TextControl control : kOtherText)
        setForeColor(control, color);
}

QString PlayerController::otherFontName() const { return font(TextControl::cbRepeat).name; }

void PlayerController::setOtherFontName(const QString &name)
{
    for (const TextControl control : kOtherText)
        setFontName(control, name);
}

void PlayerController::setWindowBackColor(qint32 color)
{
    for (const BackControl control : kWindowBack)
        setBackColor(control, color);
}
