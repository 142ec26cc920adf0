// The conversion from one PNG picture to the CGA data, without any window: the steps both front
// ends take around their own loop. The interactive program runs the match from its message
// loop's idle time; torvane-batch runs it to completion. Neither owns anything here: the table,
// the decoder, the matcher, the signal and the statistics belong to the front end, which keeps
// them alive for the whole run.
//
// The order of a whole run:
//   setUpTelevision(table, decoder);
//   picture = loadPicture(inputName);
//   startConversion(matcher, table, decoder, observer, picture, RomLoading::always);
//   ... the front end's loop: matcher.step() until it returns false, or the window closes ...
//   writeOutputs(outputBaseName(inputName), inputName, signal, matcher);
#pragma once

#include "picture/picture_fit.h"
#include "support/bitmap.h"
#include "support/string.h"
#include "support/types.h"
#include "support/vector3.h"

#include <vector>

class CGAMatcher;
class ColourStatistics;
class CompositeSignal;
class CompositeTable;
class MatchObserver;
class NTSCDecoder;
class OutputSet;

// Builds the table for the card that table.newCGA names and derives the decoder's gains from
// its current settings and the table's colour burst. The interactive program starts from the
// defaults (early card, a default-constructed decoder); torvane-batch sets them from its
// options first.
void setUpTelevision(CompositeTable& table, NTSCDecoder& decoder);

// The picture file of that name (relative names are taken relative to the current directory;
// PNG, JPEG, BMP, GIF or WebP, told by its content), normalised (see normalisePicture). Throws
// the file's or the picture reader's Exception.
Bitmap<Vector3<Byte>> loadPicture(const String& fileName);

// The same, fitted first as fit says: off never resamples; contain, cover and stretch bring the
// picture to frame (picture_fit.h); automatic leaves every picture that the size rules make
// scannable exactly as loadPicture(fileName) does and contains a larger one, and then sets
// *note (when given) to a sentence saying so. note is left alone otherwise.
Bitmap<Vector3<Byte>> loadPicture(const String& fileName, FitMode fit, FrameSize frame,
                                  String* note);

// Refuses a picture (normalised) too small to hold one position of the matcher's mode: 16
// samples (8 in 80-column text and "Auto") by one row group (1 scanline in the graphics modes,
// the character height in the text modes and "Auto"). Such a conversion would end in empty
// video memory and nothing a card can show. name is the picture's file name, for the message.
void checkPictureSize(const Bitmap<Vector3<Byte>>& picture, const CGAMatcher& matcher,
                      const String& name);

// When startConversion reads the character ROM: always (the interactive program, whose user may
// switch to a text mode at any time, so a missing ROM is reported before any window shows), or
// only when the mode set now uses it (torvane-batch: graphics modes work without a ROM).
enum class RomLoading { always, whenModeNeedsIt };

// Gives the matcher the table, the decoder and the observer, hands it the picture, reads the
// character ROM as romLoading says (matcher.setRomFile names the file; the default is
// "5788005.u33" in the current directory) and initialises the matcher: a match starts or the
// picture is quantised, as the matcher's settings say (given with setSettings before this).
void startConversion(CGAMatcher& matcher, CompositeTable& table, NTSCDecoder& decoder,
                     MatchObserver& observer, const Bitmap<Vector3<Byte>>& picture,
                     RomLoading romLoading);

// The update after the last step: the signal of the final colour plane, the statistics over the
// pattern set and the enabled automatic adjustments, once.
void finalUpdate(CompositeSignal& signal, ColourStatistics& statistics);

// Refuses, before any work, a base whose outputs would replace the picture named inputName or
// the matcher's character ROM (throws OutputSet's message).
void checkOutputNames(const String& base, const String& inputName, const CGAMatcher& matcher);

// Adds to outputs, in this order, base + "_out.png" and base + "_out.png.ntsc" (the decoded
// picture of the signal and the signal itself), base + "_out.dat", base + "_out.rgbi" and, when
// the last match searched several options per row group, base + "_out.palettes" (else an
// earlier base + "_out.palettes" is removed with the renames, so that it cannot be read with
// the new video memory). Protects the picture named inputName and the matcher's ROM. Front ends
// with outputs of their own add them to the same set before committing it.
void addOutputs(OutputSet& outputs, const String& base, const String& inputName,
                CompositeSignal& signal, CGAMatcher& matcher);

// addOutputs and commit: all of the files appear, or (the first failure's Exception leaves)
// every earlier file of base stays as it was. Returns the names written.
std::vector<String> writeOutputs(const String& base, const String& inputName,
                                 CompositeSignal& signal, CGAMatcher& matcher);
