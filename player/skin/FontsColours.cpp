/*
 * Turns the font and colour menu commands into property changes on the window's controls. A text
 * command picks a group and the control whose look starts the chooser, then ApplyFont writes the
 * answer to the whole group through the host; background commands set the host directly.
 * Cancelling yields the start values, so the writes run either way. A text colour command also
 * stores its colour in the host, and a later font command for that group applies it again.
 */
#include "player/skin/FontsColours.h"

#include <cmath>
#include <initializer_list>
#include <limits>
#include <span>

namespace {

constexpr TextControl kPlaylist[] = {TextControl::lstPlayList1};
constexpr TextControl kOtherText[] = {TextControl::Label1, TextControl::Label2, TextControl::cbRepeat,
                                      TextControl::cbShuffle};

std::span<const TextControl> groupControls(std::int32_t group)
{
    if (group == fonts::kPlaylistGroup)
        return kPlaylist;
    if (group == fonts::kOtherTextGroup)
        return kOtherText;
    // An unknown group yields an empty span, so the loops in ApplyFont run zero times.
    return {};
}

} // namespace

namespace fonts {

std::int16_t CappedPoints(double points)
{
    // NaN would pass through std::min and has no defined integer conversion; 0 makes ApplyFont
    // leave the size alone.
    if (std::isnan(points))
        return 0;
    const double capped = std::min(points, kMaxPoints);
    double whole = std::round(capped); // halves away from zero...
    // 6.5 first rounds to 7, then 2 * round(3.25) gives 6; 7.5 gives 2 * round(3.75), which is 8.
    if (std::fabs(capped - std::trunc(capped)) == 0.5)
        whole = 2.0 * std::round(capped / 2.0); // ...except that a half goes to the even neighbour
    // The cap bounds only the top; a huge negative size is raised to -32768 so that the cast stays
    // in range.
    const double lowest = std::numeric_limits<std::int16_t>::min();
    return static_cast<std::int16_t>(std::max(whole, lowest));
}

} // namespace fonts

void ApplyFont(FontsColoursHost &host, std::int32_t group, const QString &name, std::int16_t size, bool bold,
               bool italic, qint32 color)
{
    const auto controls = groupControls(group);
    if (!name.isEmpty())
        for (TextControl c : controls)
            host.setFontName(c, name);
    if (size > 0)
        for (TextControl c : controls)
            host.setFontSize(c, size);
    for (TextControl c : controls)
        host.setFontBold(c, bold);
    for (TextControl c : controls)
        host.setFontItalic(c, italic);
    if (color != fonts::kNoColor)
        for (TextControl c : controls)
            host.setForeColor(c, color);
}

void FontsColours::mnuFont_Click() { fontCommand(fonts::kPlaylistGroup, TextControl::lstPlayList1); }
void FontsColours::mnuFontColor_Click() { colorCommand(fonts::kPlaylistGroup, TextControl::lstPlayList1); }
void FontsColours::mnuFont2_Click() { fontCommand(fonts::kOtherTextGroup, TextControl::cbRepeat); }
void FontsColours::mnuFontColor2_Click() { colorCommand(fonts::kOtherTextGroup, TextControl::cbRepeat); }

void FontsColours::mnuBackColor_Click()
{
    host_.setBackColor(BackControl::lstPlayList1, chooseColor(host_.backColor(BackControl::lstPlayList1)));
}

void FontsColours::mnuBackColor2_Click()
{
    const qint32 color = chooseColor(host_.backColor(BackControl::frmMain));
    // The labels have transparent backgrounds: they show the window's.
    for (BackControl c : {BackControl::frmMain, BackControl::cbRepeat, BackControl::cbShuffle})
        host_.setBackColor(c, color);
}

void FontsColours::fontCommand(std::int32_t group, TextControl startFrom)
{
    // The chooser is given the control's name and size; bold and italic are its own, from last time.
    const FontChoice current = host_.font(startFrom);
    const FontChoice start{current.name, current.size, chooserBold_, chooserItalic_};
    // A cancelled chooser is not told apart from a confirmed one: its values stand as they started.
    const FontChoice chosen = choosers_.ChooseFont(start).value_or(start);
    chooserBold_ = chosen.bold;
    chooserItalic_ = chosen.italic;
    // The colour is the stored choice, not the control's present one; kNoColor leaves the text
    // colours as they are.
    const qint32 color = group == fonts::kPlaylistGroup ? host_.PlaylistFontColor() : host_.OtherFontColor();
    ApplyFont(host_, group, chosen.name, fonts::CappedPoints(chosen.size), chosen.bold, chosen.italic, color);
}

void FontsColours::colorCommand(std::int32_t group, TextControl startFrom)
{
    const qint32 color = chooseColor(host_.foreColor(startFrom));
    if (group == fonts::kPlaylistGroup)
        host_.setPlaylistFontColor(color);
    else
        host_.setOtherFontColor(color);
    // The empty name and size 0 keep face and size, but bold and italic have no skip value, so a
    // colour change turns both off for the group.
    ApplyFont(host_, group, QString(), 0, false, false, color);
}

qint32 FontsColours::chooseColor(qint32 start)
{
    return choosers_.ChooseColor(start).value_or(start);
}
