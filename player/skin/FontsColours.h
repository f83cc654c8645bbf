#pragma once
// Fonts and colours of the window's text: ApplyFont and the six "&Preferences" commands (three for
// the playlist, three for all other text and the background). The controls are reached through a
// FontsColoursHost and the common dialog's font and colour choosers through FontColourChoosers, so
// this file sees no widget and tests answer the choosers themselves.
//
// What the commands leave in the controls is what the settings file saves: font names and colours.
// Colours are 32-bit values, red in the low byte; -1 means "no colour chosen".
#include <QString>

#include <cstdint>
#include <optional>

// The controls whose text the commands change, named as the window names them.
enum class TextControl { lstPlayList1, Label1, Label2, cbRepeat, cbShuffle };
// The controls whose background the commands change.
enum class BackControl { lstPlayList1, frmMain, cbRepeat, cbShuffle };

// A font as the font chooser shows it: name, size in points, bold, italic.
struct FontChoice
{
    QString name;
    double size = 0;
    bool bold = false;
    bool italic = false;
    bool operator==(const FontChoice &) const = default;
};

class FontsColoursHost
{
public:
    virtual ~FontsColoursHost() = default;

    // The control's font as it stands (size in points).
    virtual FontChoice font(TextControl control) const = 0;
    virtual void setFontName(TextControl control, const QString &name) = 0;
    virtual void setFontSize(TextControl control, int points) = 0;
    virtual void setFontBold(TextControl control, bool bold) = 0;
    virtual void setFontItalic(TextControl control, bool italic) = 0;
    // Text colours, kept exactly as given (a system colour reads back unchanged).
    virtual qint32 foreColor(TextControl control) const = 0;
    virtual void setForeColor(TextControl control, qint32 color) = 0;
    // Background colours, kept the same way.
    virtual qint32 backColor(BackControl control) const = 0;
    virtual void setBackColor(BackControl control, qint32 color) = 0;

    // The player state's colours last chosen for the playlist text and for all other text.
    virtual qint32 PlaylistFontColor() const = 0;
    virtual void setPlaylistFontColor(qint32 color) = 0;
    virtual qint32 OtherFontColor() const = 0;
    virtual void setOtherFontColor(qint32 color) = 0;
};

// The common dialog's two choosers, both modal. Each shows its start and returns what the user
// confirmed, or nothing when the user cancelled; the commands then go on with the start.
class FontColourChoosers
{
public:
    virtual ~FontColourChoosers() = default;
    // Lists screen and printer fonts, without the effects (colour, underline, strike-out).
    virtual std::optional<FontChoice> ChooseFont(const FontChoice &start) = 0;
    virtual std::optional<qint32> ChooseColor(qint32 start) = 0;
};

namespace fonts {
inline constexpr std::int32_t kPlaylistGroup = 2;
inline constexpr std::int32_t kOtherTextGroup = 4;
inline constexpr qint32 kNoColor = -1;
// The largest font size the commands apply, in points.
inline constexpr double kMaxPoints = 8;

// A chosen size as the commands apply it: above 8 points it becomes 8, then it is rounded to a whole
// number of points with halves going to the even neighbour.
std::int16_t CappedPoints(double points);
} // namespace fonts

// Applies a font and a colour to every control of a group: 2 the playlist, 4 the two labels and
// the two check boxes; any other group changes nothing. The name is applied when not empty, the
// size when above 0, bold and italic always, the colour unless it is -1; one property at a time
// over the whole group, in that order.
void ApplyFont(FontsColoursHost &host, std::int32_t group, const QString &name, std::int16_t size, bool bold,
               bool italic, qint32 color);

// The six menu commands. One object lives as long as the window: the font chooser remembers the bold
// and italic of its previous use, which is where it starts the next time.
class FontsColours
{
public:
    FontsColours(FontsColoursHost &host, FontColourChoosers &choosers) : host_(host), choosers_(choosers) {}

    void mnuFont_Click();       // playlist font
    void mnuFontColor_Click();  // playlist text colour
    void mnuBackColor_Click();  // playlist background
    void mnuFont2_Click();      // font of all other text
    void mnuFontColor2_Click(); // colour of all other text
    void mnuBackColor2_Click(); // window background and the check boxes' background

private:
    void fontCommand(std::int32_t group, TextControl startFrom);
    void colorCommand(std::int32_t group, TextControl startFrom);
    qint32 chooseColor(qint32 start);

    FontsColoursHost &host_;
    FontColourChoosers &choosers_;
    bool chooserBold_ = false;
    bool chooserItalic_ = false;
};
