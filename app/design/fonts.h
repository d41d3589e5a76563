#pragma once
// The Inter family that ships inside the program, and the font tokens made from it. Sizes are in
// points, which are Qt's device-independent pixels, so fonts are sized in pixels.
//
// Thread-safety: loadBundledFonts and the launch check run on the GUI thread at start-up; fontFor
// may be called from any thread once the fonts are loaded.

#include <QFont>
#include <QLoggingCategory>

#include "app/design/tokens/tokens.h"

namespace pelk::design {

// The log category of the application's host lines.
Q_DECLARE_LOGGING_CATEGORY(hostLog)

// The resource folder the Inter files are built into.
inline constexpr char kBundledFontFolder[] = ":/Contents/Resources/Fonts";

// Adds every font file of the bundled folder to the application's font database; gives how many
// were added.
int loadBundledFonts();

// Whether the family "Inter" resolves (its regular face at 12 points is Inter, not a fallback).
bool interResolves();

// The launch check: when Inter does not resolve, logs one error line and start-up goes on.
void checkInterAtLaunch();

// Inter at the token's size and weight with its tracking as letter spacing. Without Inter the same
// font falls back to the system family at that size and weight.
QFont fontFor(const FontToken& token);

QFont::Weight qtWeight(FontWeight weight);

// The family derived from Inter at build time whose ten digits are Inter's tabular figures.
inline constexpr char kTabularFamily[] = "Inter Tabular";

// `font` with digits of one width, for figures that line up in columns: Inter becomes Inter
// Tabular at the same size, weight and spacing; a family whose digits already share one advance is
// kept; any other family takes Inter Tabular too, so the figures still line up. Without the
// derived family the font is given back unchanged.
QFont monospacedDigits(const QFont& font);

// `font` in its monospaced form, every character one advance, for text typed or read character by
// character (a recovery key, an approval code): Inter has none, so the system's fixed-pitch font at
// the same pixel size and weight.
QFont monospaced(const QFont& font);

}  // namespace pelk::design
