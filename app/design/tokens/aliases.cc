/*
 * Holds three constant tables, for colours, motions and fonts, that tie an area's own name for a
 * design value to a canonical token and to the values the area states. canonicalToken() searches
 * them in that order through one template and gives back only the token's name, so the stated
 * values play no part in a lookup. The span functions hand out whole tables, which lets the tests
 * compare each row with the token it names. Nothing here changes after compilation, so there is no
 * shared state to guard and no order of calls to keep.
 */
#include "app/design/tokens/aliases.h"

namespace pelk::design {
namespace {

// Puts one value in all three channels; the second argument is alpha, not the value for the dark
// theme, which is a call of its own in each row. So grey(0.0902, 0.06) is {0.0902, 0.0902, 0.0902,
// 0.06}, a near-black at six percent. Channels run from 0 to 1, so grey(1) is opaque white.
constexpr Rgba grey(double g, double a = 1) { return {g, g, g, a}; }
// Channels are fractions of 1, not bytes: 0.8431 is 215/255 rounded to four places. The tests
// compare each row's colour with its token's by equality, so take over the token's own digits
// instead of rounding a byte value anew.
constexpr Rgba rgb(double r, double g, double b, double a = 1) { return {r, g, b, a}; }

// Where values are equal, the token whose role fits the area's use is taken: the outline of a
// selection is the focus colour, a key's ink is the accent, a key's face the plain surface.
constexpr ColourAlias kColours[] = {
    {Area::accountAndStorage, "danger", "signalDanger", rgb(0.8431, 0, 0.0824), rgb(1.0, 0.2706, 0.2275)},
    {Area::accountAndStorage, "textSecondary", "ink2", grey(0.3216), grey(0.6314)},
    {Area::accountAndStorage, "textTertiary", "ink3", grey(0.3922), grey(0.5412)},
    {Area::accountAndStorage, "success", "signalSuccess", rgb(0.0863, 0.4980, 0.1804), rgb(0.1961, 0.8431, 0.2941)},
    {Area::accountAndStorage, "warning", "signalWarning", rgb(0.6392, 0.3451, 0.0), rgb(1.0, 0.6235, 0.0392)},

    {Area::tray, "primary text", "ink", grey(0.0902), grey(0.9294)},
    {Area::tray, "secondary text", "ink2", grey(0.3216), grey(0.6314)},
    {Area::tray, "tertiary text", "ink3", grey(0.3922), grey(0.5412)},
    {Area::tray, "rule", "edge", grey(0.898), grey(0.1333)},
    {Area::tray, "hairline", "edgeStrong", grey(0.8314), grey(0.1804)},
    {Area::tray, "ring", "ink4", grey(0.702), grey(0.302)},
    {Area::tray, "hover fill", "stateHover", grey(0, 0.04), grey(1, 0.05)},
    {Area::tray, "faint or field fill", "quietFill", grey(0.0902, 0.06), grey(0.9294, 0.06)},
    {Area::tray, "stroke colour", "focusColor", rgb(0.0392, 0.0392, 0.0431), grey(1)},
    {Area::tray, "blue", "transferUploading", rgb(0.2078, 0.3451, 0.8471), rgb(0.4314, 0.5608, 1.0)},
    {Area::tray, "teal", "transferDownloading", rgb(0.0392, 0.4863, 0.4706), rgb(0.251, 0.7843, 0.7529)},
    {Area::tray, "danger red", "signalDanger", rgb(0.8431, 0.0, 0.0824), rgb(1.0, 0.2706, 0.2275)},
    {Area::tray, "warning amber", "signalWarning", rgb(0.6392, 0.3451, 0.0), rgb(1.0, 0.6235, 0.0392)},

    {Area::mainWindowShell, "ink", "ink", grey(0.0902), grey(0.9294)},
    {Area::mainWindowShell, "muted", "ink3", grey(0.3922), grey(0.5412)},
    {Area::mainWindowShell, "contrast", "focusColor", rgb(0.0392, 0.0392, 0.0431), grey(1)},
    {Area::mainWindowShell, "track", "ink4", grey(0.702), grey(0.302)},
    {Area::mainWindowShell, "attention", "signalWarning", rgb(0.6392, 0.3451, 0.0), rgb(1.0, 0.6235, 0.0392)},
    {Area::mainWindowShell, "faint fill", "quietFillStrong", grey(0.0902, 0.1), grey(0.9294, 0.1)},
    {Area::mainWindowShell, "neutral tint", "drivePitch", grey(0.0863), grey(0.0863)},
    {Area::mainWindowShell, "scrim", "overlayScrim", grey(0.9804, 0.72), grey(0.0314, 0.72)},
    {Area::mainWindowShell, "window ground", "bg", grey(0.9804), grey(0.0314)},

    {Area::mainWindowViews, "ink", "ink", grey(0.0902), grey(0.9294)},
    {Area::mainWindowViews, "inkSecondary", "ink2", grey(0.3216), grey(0.6314)},
    {Area::mainWindowViews, "inkTertiary", "ink3", grey(0.3922), grey(0.5412)},
    {Area::mainWindowViews, "inkFaint", "ink4", grey(0.702), grey(0.302)},
    {Area::mainWindowViews, "inkStrong", "focusColor", rgb(0.0392, 0.0392, 0.0431), grey(1)},
    {Area::mainWindowViews, "keyInk", "accent", rgb(0.0392, 0.0392, 0.0431), grey(1)},
    {Area::mainWindowViews, "hairline", "edge", grey(0.898), grey(0.1333)},
    {Area::mainWindowViews, "ruleStrong", "edgeStrong", grey(0.8314), grey(0.1804)},
    {Area::mainWindowViews, "surface", "surfaceRaised", grey(1), grey(0.0667)},
    {Area::mainWindowViews, "keyFace", "surface", grey(1), grey(0.0667)},
    {Area::mainWindowViews, "fillFaint", "quietFill", grey(0.0902, 0.06), grey(0.9294, 0.06)},
    {Area::mainWindowViews, "fillSoft", "quietFillStrong", grey(0.0902, 0.1), grey(0.9294, 0.1)},
    {Area::mainWindowViews, "warning", "signalWarning", rgb(0.6392, 0.3451, 0.0), rgb(1.0, 0.6235, 0.0392)},
    {Area::mainWindowViews, "sheen", "mediaSpecular", grey(1, 0.7), grey(1, 0.3)},
    {Area::mainWindowViews, "rim", "mediaEdge", grey(0, 0.1), grey(1, 0.12)},
    {Area::mainWindowViews, "scrim", "mediaScrim", grey(0, 0.64), grey(0, 0.64)},
    {Area::mainWindowViews, "canvas", "bg", grey(0.9804), grey(0.0314)},
    {Area::mainWindowViews, "glassTint", "overlayScrim", grey(0.9804, 0.72), grey(0.0314, 0.72)},
    {Area::mainWindowViews, "glassShade", "overlayGround", grey(0.9804, 0), grey(0.0314, 0.48)},

    {Area::settingsPages, "ink", "ink", grey(0.0902), grey(0.9294)},
    {Area::settingsPages, "inkSecondary", "ink2", grey(0.3216), grey(0.6314)},
    {Area::settingsPages, "inkTertiary", "ink3", grey(0.3922), grey(0.5412)},
    {Area::settingsPages, "inkFaint", "ink4", grey(0.702), grey(0.302)},
    {Area::settingsPages, "inkWash", "quietFill", grey(0.0902, 0.06), grey(0.9294, 0.06)},
    {Area::settingsPages, "inkHaze", "quietFillStrong", grey(0.0902, 0.1), grey(0.9294, 0.1)},
    {Area::settingsPages, "canvas", "bg", grey(0.9804), grey(0.0314)},
    {Area::settingsPages, "hairline", "edge", grey(0.898), grey(0.1333)},
    {Area::settingsPages, "border", "edgeStrong", grey(0.8314), grey(0.1804)},
    {Area::settingsPages, "warning", "signalWarning", rgb(0.6392, 0.3451, 0.0), rgb(1.0, 0.6235, 0.0392)},
    {Area::settingsPages, "danger", "destructiveText", rgb(0.702, 0.149, 0.1176), rgb(1.0, 0.4157, 0.3804)},
    {Area::settingsPages, "dangerEdge", "destructiveBorder", rgb(0.9608, 0.7608, 0.7412), rgb(0.3216, 0.0863, 0.0745)},
    {Area::settingsPages, "positive", "signalSuccess", rgb(0.0863, 0.498, 0.1804), rgb(0.1961, 0.8431, 0.2941)},
    {Area::settingsPages, "keptOffline", "residencyKeptOffline", rgb(0.0863, 0.498, 0.1804), rgb(0.1961, 0.8431, 0.2941)},
    {Area::settingsPages, "onThisMac", "residencyOnThisMac", grey(0.0902), grey(0.9294)},
    {Area::settingsPages, "uploading", "transferUploading", rgb(0.2078, 0.3451, 0.8471), rgb(0.4314, 0.5608, 1.0)},
    {Area::settingsPages, "pine", "driveForest", rgb(0.2039, 0.2863, 0.2471), rgb(0.2039, 0.2863, 0.2471)},

    {Area::peopleAndFirstRun, "primary ink", "ink", grey(0.0902), grey(0.9294)},
    {Area::peopleAndFirstRun, "secondary ink", "ink2", grey(0.3216), grey(0.6314)},
    {Area::peopleAndFirstRun, "tertiary ink", "ink3", grey(0.3922), grey(0.5412)},
    {Area::peopleAndFirstRun, "faint ink", "ink4", grey(0.702), grey(0.302)},
    {Area::peopleAndFirstRun, "hairline colour", "edge", grey(0.898), grey(0.1333)},
    {Area::peopleAndFirstRun, "strong hairline colour", "edgeStrong", grey(0.8314), grey(0.1804)},
    {Area::peopleAndFirstRun, "canvas colour", "bg", grey(0.9804), grey(0.0314)},
    {Area::peopleAndFirstRun, "scrim", "overlayScrim", grey(0.9804, 0.72), grey(0.0314, 0.72)},
    {Area::peopleAndFirstRun, "surface colour", "surfaceRaised", grey(1), grey(0.0667)},
    {Area::peopleAndFirstRun, "6 % ink wash", "quietFill", grey(0.0902, 0.06), grey(0.9294, 0.06)},
    {Area::peopleAndFirstRun, "10 % ink wash", "quietFillStrong", grey(0.0902, 0.1), grey(0.9294, 0.1)},
    {Area::peopleAndFirstRun, "selection tint", "stateSelected", grey(0, 0.06), grey(1, 0.07)},
    {Area::peopleAndFirstRun, "key-label ink", "accentInk", grey(1), rgb(0.0392, 0.0392, 0.0431)},
    {Area::peopleAndFirstRun, "amber", "signalWarning", rgb(0.6392, 0.3451, 0), rgb(1, 0.6235, 0.0392)},
    {Area::peopleAndFirstRun, "success green", "signalSuccess", rgb(0.0863, 0.498, 0.1804), rgb(0.1961, 0.8431, 0.2941)},
    {Area::peopleAndFirstRun, "pitch colour", "drivePitch", grey(0.0863), grey(0.0863)},
    {Area::peopleAndFirstRun, "light ink", "driveChalk", rgb(0.8353, 0.8235, 0.8), rgb(0.8353, 0.8235, 0.8)},

    {Area::creationAndUpdates, "ink", "ink", grey(0.0902), grey(0.9294)},
    {Area::creationAndUpdates, "inkSecondary", "ink2", grey(0.3216), grey(0.6314)},
    {Area::creationAndUpdates, "inkTertiary", "ink3", grey(0.3922), grey(0.5412)},
    {Area::creationAndUpdates, "line", "ink4", grey(0.702), grey(0.302)},
    {Area::creationAndUpdates, "hairline", "edge", grey(0.898), grey(0.1333)},
    {Area::creationAndUpdates, "wash", "quietFill", grey(0.0902, 0.06), grey(0.9294, 0.06)},
    {Area::creationAndUpdates, "washStrong", "quietFillStrong", grey(0.0902, 0.1), grey(0.9294, 0.1)},
    {Area::creationAndUpdates, "sheen", "mediaSpecular", grey(1, 0.7), grey(1, 0.3)},
    {Area::creationAndUpdates, "surfaceRaised", "surfaceRaised", grey(1), grey(0.0667)},
    {Area::creationAndUpdates, "scrim", "overlayScrim", grey(0.9804, 0.72), grey(0.0314, 0.72)},
    {Area::creationAndUpdates, "onKey", "accentInk", grey(1), rgb(0.0392, 0.0392, 0.0431)},
    {Area::creationAndUpdates, "accentEmber", "updateAvailable", rgb(0.7216, 0.2902, 0), rgb(1, 0.5412, 0.2392)},
    {Area::creationAndUpdates, "accentBlue", "driveCobalt", rgb(0.1843, 0.3765, 0.8706), rgb(0.1843, 0.3765, 0.8706)},
    {Area::creationAndUpdates, "driveEmber", "driveEmber", rgb(0.8588, 0.4706, 0.1804), rgb(0.8588, 0.4706, 0.1804)},
    {Area::creationAndUpdates, "driveSky", "driveSky", rgb(0.3529, 0.651, 0.8745), rgb(0.3529, 0.651, 0.8745)},
    {Area::creationAndUpdates, "driveBurntCopper", "driveBurntCopper", rgb(0.6275, 0.3608, 0.2431), rgb(0.6275, 0.3608, 0.2431)},
    {Area::creationAndUpdates, "stageShadow", "drivePitch", grey(0.0863), grey(0.0863)},
    {Area::creationAndUpdates, "stageInk", "driveChalk", rgb(0.8353, 0.8235, 0.8), rgb(0.8353, 0.8235, 0.8)},

    {Area::teamAndShares, "ink", "ink", grey(0.0902), grey(0.9294)},
    {Area::teamAndShares, "inkSecondary", "ink2", grey(0.3216), grey(0.6314)},
    {Area::teamAndShares, "inkTertiary", "ink3", grey(0.3922), grey(0.5412)},
    {Area::teamAndShares, "inkFill6", "quietFill", grey(0.0902, 0.06), grey(0.9294, 0.06)},
    {Area::teamAndShares, "inkFill10", "quietFillStrong", grey(0.0902, 0.1), grey(0.9294, 0.1)},
    {Area::teamAndShares, "hairline", "edgeStrong", grey(0.8314), grey(0.1804)},
    {Area::teamAndShares, "hairlineFaint", "edge", grey(0.898), grey(0.1333)},
    {Area::teamAndShares, "surfaceRaised", "surfaceRaised", grey(1), grey(0.0667)},
    {Area::teamAndShares, "positive", "signalSuccess", rgb(0.0863, 0.498, 0.1804), rgb(0.1961, 0.8431, 0.2941)},
    {Area::teamAndShares, "caution", "signalWarning", rgb(0.6392, 0.3451, 0.0), rgb(1.0, 0.6235, 0.0392)},
    {Area::teamAndShares, "danger", "destructiveText", rgb(0.702, 0.149, 0.1176), rgb(1.0, 0.4157, 0.3804)},
    {Area::teamAndShares, "dangerFill", "destructiveSurface", rgb(0.9922, 0.9255, 0.9176), rgb(0.1216, 0.0314, 0.0275)},
    {Area::teamAndShares, "dangerEdge", "destructiveBorder", rgb(0.9608, 0.7608, 0.7412), rgb(0.3216, 0.0863, 0.0745)},
};

// Builds the row of a timed curve from two points and a duration. "exit" passes 0.3, 0, 0.8, 0.15,
// 0.12, which gives the points (0.3, 0) and (0.8, 0.15) and 0.12 seconds. The five numbers have
// one type, so the compiler accepts them in a wrong order; the comparison with the token in the
// tests is what notices.
constexpr MotionAlias curve(Area area, std::string_view name, std::string_view token, double x1, double y1, double x2,
                            double y2, double seconds) {
  // The values fill MotionAlias by position, so this list must follow the order of its fields in
  // the header. The two closing zeros are response and damping, which mean nothing for a curve.
  return {area, name, token, MotionKind::curve, x1, y1, x2, y2, seconds, 0, 0};
}
constexpr MotionAlias spring(Area area, std::string_view name, std::string_view token, double response,
                             double damping) {
  // The five zeros fill x1, y1, x2, y2 and seconds, so that the arguments land in the last two
  // fields. With one zero fewer it would still compile, but "island spring" would get 0.38 as its
  // seconds, 0.92 as its response and a damping of 0.
  return {area, name, token, MotionKind::spring, 0, 0, 0, 0, 0, response, damping};
}

// "quick" is 0.24 s for the main window's views but 0.18 s for its shell and for drive creation.
constexpr MotionAlias kMotion[] = {
    spring(Area::mainWindowShell, "island spring", "motionModalIn", 0.38, 0.92),
    curve(Area::mainWindowShell, "quick", "settle", 0.2, 0, 0, 1, 0.18),
    curve(Area::mainWindowShell, "exit", "motionModalOut", 0.3, 0, 0.8, 0.15, 0.12),
    spring(Area::mainWindowShell, "overlay spring", "motionPopoverIn", 0.28, 1),

    spring(Area::mainWindowViews, "glide", "motionModalIn", 0.38, 0.92),
    spring(Area::mainWindowViews, "select", "motionPopoverIn", 0.28, 1.0),
    curve(Area::mainWindowViews, "quick", "motionDriveOnline", 0.2, 0, 0, 1, 0.24),
    curve(Area::mainWindowViews, "snap", "micro", 0.2, 0, 0, 1, 0.12),

    spring(Area::peopleAndFirstRun, "landing spring", "motionCelebrate", 0.55, 0.62),

    curve(Area::creationAndUpdates, "quick", "settle", 0.2, 0, 0, 1, 0.18),
    curve(Area::creationAndUpdates, "glide", "motionSettleIn", 0.22, 1, 0.36, 1, 0.56),
    spring(Area::creationAndUpdates, "spring", "motionCelebrate", 0.55, 0.62),
    spring(Area::creationAndUpdates, "menuOpen", "motionPopoverIn", 0.28, 1.0),
    curve(Area::creationAndUpdates, "menuClose", "motionPopoverOut", 0.3, 0, 0.8, 0.15, 0.12),
};

// The rows name two tokens between them, "title" at 17 and "display" at 40. This "title" is a
// design token and has nothing to do with the style of that name in textStyle(), which is 22
// pixels. An area may have no row here: accountAndStorage names no font.
constexpr FontAlias kFonts[] = {
    {Area::tray, "title", "title", 17, FontWeight::regular},
    {Area::mainWindowShell, "display", "display", 40, FontWeight::light},
    {Area::mainWindowShell, "title", "title", 17, FontWeight::regular},
    {Area::mainWindowViews, "title", "title", 17, FontWeight::regular},
    {Area::settingsPages, "title17", "title", 17, FontWeight::regular},
    {Area::settingsPages, "display", "display", 40, FontWeight::light},
    {Area::peopleAndFirstRun, "17-point title font", "title", 17, FontWeight::regular},
    {Area::creationAndUpdates, "display", "display", 40, FontWeight::light},
    {Area::teamAndShares, "title", "title", 17, FontWeight::regular},
};

// One search serves all three tables, since it needs only the area, name and token fields that
// their row types share. N is deduced from the array, so the table itself must be passed; a
// pointer or a span would not match this parameter.
template <typename T, std::size_t N>
std::optional<std::string_view> lookup(const T (&table)[N], Area area, std::string_view name) {
  // Goes through the rows in order and stops at the first match, so a second row with the same
  // area and name in one table could never be found.
  for (const T& a : table) {
    // Both parts must match, as a name alone is ambiguous: "hairline" is "edgeStrong" for the tray
    // but "edge" for mainWindowViews. Names compare exactly, with their case and spaces, so
    // "primary ink" is found and "Primary ink" is not. The view returned points at the table's
    // string literal, not at the argument, so it stays valid after the caller's name is gone.
    if (a.area == area && a.name == name) return a.token;
  }
  // An empty name ends here too, since no row has one, and so does every name asked for
  // paletteAndSettings, which has no rows in the three tables.
  return std::nullopt;
}

}  // namespace

// The span refers to the table itself, which lives as long as the program, so it may be kept and
// costs no copy. It covers the rows of all areas together; a caller interested in one area has to
// filter by the area field.
std::span<const ColourAlias> colourAliases() { return kColours; }
std::span<const MotionAlias> motionAliases() { return kMotion; }
std::span<const FontAlias> fontAliases() { return kFonts; }

// The result does not tell which table matched, so the caller must know whether to pass it on to
// findColour, findMotion or findFont.
std::optional<std::string_view> canonicalToken(Area area, std::string_view name) {
  // Colours are searched first, so a colour would hide a motion or font that had the same name in
  // the same area. The condition tests whether a token was found, not what its text is.
  if (auto t = lookup(kColours, area, name)) return t;
  // For mainWindowViews and "quick" no colour matches, and this search gives "motionDriveOnline";
  // for mainWindowShell the same word gives "settle".
  if (auto t = lookup(kMotion, area, name)) return t;
  // As the last search, its empty result is the answer for the whole call: "keyInk" asked for the
  // tray passes through all three tables, because only mainWindowViews has that name. "title" for
  // the tray fails in the first two and is found here.
  return lookup(kFonts, area, name);
}

}  // namespace pelk::design
