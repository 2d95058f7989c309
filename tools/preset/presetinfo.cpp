// SPDX-License-Identifier: GPL-3.0-or-later
#include "presetinfo.hpp"
#include "sourcetext.hpp"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace Vantrel {
namespace Preset {

namespace {

// A figure or a note is finite.
bool readNumber(const std::string &text, double &value)
{
  // Past this point no caller has to reckon with NaN or infinity in its comparisons.
  return wholeNumber(text, value) && std::isfinite(value);
}

bool readNote(const std::string &text, int &note)
{
  double value = 0;
  // The range is checked before the cast, which keeps the conversion to int defined. 60.5 fails
  // the floor test, and on failure `note` keeps its value.
  if (!readNumber(text, value) || value != std::floor(value) || value < 0 || value > 127)
    return false;
  note = int(value);
  return true;
}

// "T60 # s, centroid # Hz, ...": the words must match and each # must be a number.
const char *const figuresTemplate =
  "T60 # s, centroid # Hz, below 500 Hz # %, 3-15 kHz # %, loudness # LUFS";

// Walks the template and the text in step, word by word, so the amount of space between words does
// not matter. `numbers` gets one value per '#' in the template's order; after a failure it may
// hold only some of them.
bool readFigures(const std::string &text, std::vector<double> &numbers)
{
  std::istringstream want(figuresTemplate), got(text);
  std::string w, g;
  numbers.clear();
  while (want >> w) {
    if (!(got >> g)) return false;
    // The comma is taken off the template's word so that '#' is recognized with or without one,
    // and is then demanded of the text: "s," matches "s," but not "s".
    const bool comma = w.back() == ',';
    if (comma) w.pop_back();
    if (w == "#") {
      if (comma) {
        if (g.empty() || g.back() != ',') return false;
        g.pop_back();
      }
      double value = 0;
      if (!readNumber(g, value)) return false;
      numbers.push_back(value);
    } else if (g != (comma ? w + "," : w)) {
      return false;
    }
  }
  // Words left over after the template's end refuse the text.
  return !(got >> g);
}

// "X", or "X UNIT" when the unit is the figure's own.
bool readBound(const std::string &text, const char *unit, double &value)
{
  std::string number = trim(text);
  const std::string u = unit;
  // Both "40 %" and "40%" read as 40. The size test leaves a text that is nothing but the unit
  // uncut, and it then fails as a number.
  if (!u.empty() && number.size() > u.size()
      && number.compare(number.size() - u.size(), u.size(), u) == 0)
    number = trim(number.substr(0, number.size() - u.size()));
  return readNumber(number, value);
}

bool readSignature(const std::string &text, Signature &signature, std::string &why)
{
  // A one-sided signature sets only its own bound; the other keeps its initial value, which
  // signatureText takes as open when it lies beyond 1e300 in size.
  for (const char *op : {">=", "<="}) {
    const auto at = text.find(op);
    if (at == std::string::npos) continue;
    signature.figure = trim(text.substr(0, at));
    const char *unit = signatureUnit(signature.figure);
    // Null means an unknown figure. An empty unit, as "strikes" has, is a known figure and passes.
    if (!unit) {
      why = "'" + printable(signature.figure) + "' is no figure a signature can name";
      return false;
    }
    double value = 0;
    if (!readBound(text.substr(at + 2), unit, value)) {
      why = "the bound of '" + printable(signature.figure) + "' is not a number";
      return false;
    }
    (op[0] == '>' ? signature.least : signature.most) = value;
    return true;
  }
  const auto to = text.rfind(" to ");
  if (to != std::string::npos) {
    // NAME X to Y: the name is everything before the last number ahead of " to ".
    const std::string head = trim(text.substr(0, to));
    // Figure names may hold spaces and digits themselves, so the split is at the last space: "3-15
    // kHz 10 to 20 %" gives the figure "3-15 kHz", low 10 and high 20.
    const auto space = head.find_last_of(' ');
    if (space != std::string::npos) {
      signature.figure = trim(head.substr(0, space));
      const char *unit = signatureUnit(signature.figure);
      double low = 0, high = 0;
      if (!unit) {
        why = "'" + printable(signature.figure) + "' is no figure a signature can name";
        return false;
      }
      // Only the upper bound may carry the unit. Equal bounds are accepted.
      if (!readNumber(head.substr(space + 1), low) || !readBound(text.substr(to + 4), unit, high)
          || low > high) {
        why = "the bounds of '" + printable(signature.figure) + "' are not 'X to Y' with X <= Y";
        return false;
      }
      signature.least = low, signature.most = high;
      return true;
    }
  }
  why =
    "signature '" + printable(text) + "' is not 'FIGURE >= X', 'FIGURE <= X' or 'FIGURE X to Y'";
  return false;
}

} // namespace

const std::vector<SignatureFigure> &signatureFigures()
{
  // Built on the first call and kept for the rest of the run, so the returned reference stays
  // valid.
  static const std::vector<SignatureFigure> figures{
    {"T60", "s", "T60 at the reference note"},
    {"T60 over range", "s", "the shortest T60 at the notes of the range (every 3 semitones)"},
    {"high T60", "s", "T60 of the 3-15 kHz band at the reference note"},
    {"roughness", "%", "flutter of the 3-15 kHz band at 20-200 Hz, re its level, 0.05-1.05 s"},
    {"3-15 kHz", "%", "share of the first second in 3-15 kHz at the reference note"},
    {"attack 3-15 kHz", "%", "share of the first 50 ms in 3-15 kHz"},
    {"3-15 kHz after peak", "%", "share in 3-15 kHz of the second after the loudest 10 ms"},
    {"above 2 kHz early", "%", "share of the first 0.3 s above 2 kHz"},
    {"above 2 kHz late", "%", "share of 0.3-1.3 s above 2 kHz"},
    {"centroid", "Hz", "centroid of the first second at the reference note"},
    {"peak time", "s", "note-on to the loudest 10 ms, for notes held 30 ms, 0.5 s and 2 s"},
    {"stroke over wash", "dB", "median rise of a stroke over the ring before it, 8 strokes at 4/s"},
    {"strongest pair off simple ratio", "%",
     "how far the two strongest partials lie from the nearest ratio p/q (p, q up to 6)"},
    {"second partial", "x", "the second strong partial over the lowest"},
    {"partial at Rx", "dB", "strongest partial within 4 % of R times the fundamental, re it"},
    {"strikes", "", "separate strikes (a rise of 6 dB or more, 50 ms apart) in the first 3 s"},
    {"strike span", "s", "first to last of those strikes"},
  };
  return figures;
}

// Returns the unit of a known figure, or null. `ratio` may be null; otherwise it receives R for a
// "partial at Rx" figure and 0 in every other case.
const char *signatureUnit(const std::string &figure, double *ratio)
{
  if (ratio) *ratio = 0;
  const std::string head = "partial at ";
  // The number is what stands between the head and the final 'x': "partial at 2.76x" gives 2.76.
  // The size test asks for at least one character there.
  if (figure.rfind(head, 0) == 0 && figure.size() > head.size() + 1 && figure.back() == 'x') {
    double r = 0;
    if (!readNumber(figure.substr(head.size(), figure.size() - head.size() - 1), r) || r < 1.1
        || r > 20)
      return nullptr;
    if (ratio) *ratio = r;
    return "dB";
  }
  // The entry "partial at Rx" describes the form handled above, so its literal name is no figure.
  for (const auto &f : signatureFigures())
    if (figure == f.name && figure != "partial at Rx") return f.unit;
  return nullptr;
}

std::string signatureText(const Signature &s)
{
  const char *unit = signatureUnit(s.figure);
  const std::string u = unit && *unit ? std::string(" ") + unit : std::string();
  auto number = [](double x) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4g", x);
    return std::string(text);
  };
  // A bound beyond 1e300 in size counts as not set. T60 with 0.5 and 2 gives "T60 0.5 to 2 s", a
  // form readSignature takes back; numbers are rounded to four significant digits.
  if (s.least > -1e300 && s.most < 1e300)
    return s.figure + " " + number(s.least) + " to " + number(s.most) + u;
  if (s.least > -1e300) return s.figure + " >= " + number(s.least) + u;
  return s.figure + " <= " + number(s.most) + u;
}

// Reads one line into `info`. A line that is refused or is no info line leaves `info` as it was,
// and `error` is set only on a refusal.
InfoLine parseInfoLine(const std::string &line, Info &info, std::string &error)
{
  const auto colon = line.find(':');
  if (colon == std::string::npos) return InfoLine::notInfo;
  const std::string key = trim(line.substr(0, colon));
  // A signature's bound may hold '=' (">="); no other of these lines does.
  if (key != "signature" && line.find('=') != std::string::npos) return InfoLine::notInfo;
  const std::string value = trim(line.substr(colon + 1));
  auto refuse = [&](const std::string &message) {
    error = message;
    return InfoLine::refused;
  };

  if (key == "class") {
    if (info.hasClass) return refuse("the class is already stated");
    for (size_t i = 0; i < soundClassNames().size(); ++i)
      if (value == soundClassNames()[i]) {
        // The index becomes the enumerator, so soundClassNames() must keep the order of
        // SoundClass.
        info.hasClass = true;
        info.soundClass = SoundClass(i);
        return InfoLine::read;
      }
    return refuse("class '" + printable(value)
                  + "' is none of tonal, cymbal, hat, gong, metal, texture");
  }
  if (key == "reference note") {
    // A negative note means "not stated yet", which is how a second line is noticed.
    if (info.referenceNote >= 0) return refuse("the reference note is already stated");
    if (!readNote(value, info.referenceNote)) {
      info.referenceNote = -1;
      return refuse("reference note '" + printable(value) + "' is not a note number 0..127");
    }
    return InfoLine::read;
  }
  if (key == "range") {
    if (info.lowestNote >= 0) return refuse("the range is already stated");
    // The search skips the first character so that a leading minus is not taken for the separator:
    // "-5-40" splits into "-5" and "40", and -5 is then refused as a note.
    const auto dash = value.find('-', 1);
    int low = -1, high = -1;
    if (dash == std::string::npos || !readNote(trim(value.substr(0, dash)), low)
        || !readNote(trim(value.substr(dash + 1)), high) || low > high)
      return refuse("range '" + printable(value) + "' is not 'LOW-HIGH' in note numbers 0..127");
    // Both ends are stored together, only after both have been read and found in order.
    info.lowestNote = low, info.highestNote = high;
    return InfoLine::read;
  }
  if (key.rfind("at ", 0) == 0) {
    int note = -1;
    if (!readNote(trim(key.substr(3)), note))
      return refuse("'" + printable(key) + "' does not name a note number 0..127");
    if (info.figuresAt(note))
      return refuse("the figures at " + std::to_string(note) + " are already stated");
    std::vector<double> n;
    if (!readFigures(value, n))
      return refuse(std::string("figures are not in the form '") + figuresTemplate + "'");
    // The template has five '#', so n holds exactly five values. Shares are stated in percent and
    // kept as fractions: 12.5 becomes 0.125.
    StatedFigures f{note, n[0], n[1], n[2] / 100.0, n[3] / 100.0, n[4]};
    if (!(f.t60Second > 0) || !(f.centroidHz > 0))
      return refuse("T60 and centroid must be above 0");
    // The sum has a tolerance of 0.05: 60.0 and 40.0 pass, 60.0 and 40.1 do not.
    if (n[2] < 0 || n[2] > 100 || n[3] < 0 || n[3] > 100 || n[2] + n[3] > 100.05)
      return refuse("band shares must lie within 0..100 % and sum to at most 100 %");
    if (f.loudnessLufs > 0) return refuse("a loudness above 0 LUFS cannot be measured here");
    info.figures.push_back(f);
    return InfoLine::read;
  }
  if (key == "signature") {
    Signature signature;
    std::string why;
    if (!readSignature(value, signature, why)) return refuse(why);
    // A figure can be named once only, so a lower and an upper bound on it have to share one "X to
    // Y" signature.
    for (const auto &s : info.signatures)
      if (s.figure == signature.figure)
        return refuse("the signature '" + printable(signature.figure) + "' is already stated");
    info.signatures.push_back(signature);
    return InfoLine::read;
  }
  // An unknown key is not an error here; the caller decides what the line is.
  return InfoLine::notInfo;
}

// The two lines may come in either order, so they can be compared only once both are read. An
// empty string means they agree.
std::string checkInfo(const Info &info)
{
  if (info.referenceNote >= 0 && info.lowestNote >= 0
      && (info.referenceNote < info.lowestNote || info.referenceNote > info.highestNote))
    return "the reference note " + std::to_string(info.referenceNote) + " lies outside the range "
      + std::to_string(info.lowestNote) + "-" + std::to_string(info.highestNote);
  return {};
}

// The wording must match figuresTemplate word for word, or readFigures refuses the line. A T60 of
// 1.2345 s and a low share of 0.125 become "T60 1.23 s" and "below 500 Hz 12.5 %".
std::string figuresLine(const StatedFigures &f)
{
  char text[2048]; // room for five figures of 300 digits or more each
  std::snprintf(text, sizeof text,
                "at %d: T60 %.3g s, centroid %.0f Hz, below 500 Hz %.1f %%, 3-15 kHz %.1f %%, "
                "loudness %.1f LUFS",
                f.note, f.t60Second, f.centroidHz, 100.0 * f.lowShare, 100.0 * f.highShare,
                f.loudnessLufs);
  return text;
}

// Proves the line by reading it back with parseInfoLine, so both keep to the same rules. A
// centroid of 0.4 Hz, for one, prints as 0 and is refused. `line` is filled even when the result
// is false.
bool readableFiguresLine(const StatedFigures &f, std::string &line, std::string &error)
{
  line = figuresLine(f);
  const std::string shown = "the figures at " + std::to_string(f.note) + " ("
    + line.substr(line.find(':') + 2) + ") cannot be stated: ";
  // Tested ahead of the parse so that the error names the real cause rather than a wrong form.
  for (const double x : {f.t60Second, f.centroidHz, f.lowShare, f.highShare, f.loudnessLufs})
    if (!std::isfinite(x)) {
      error = shown + "a figure is not a finite number";
      return false;
    }
  // A fresh Info holds no figures yet, so the line cannot be refused as already stated.
  Info info;
  std::string why;
  if (parseInfoLine(line, info, why) == InfoLine::read) return true;
  error = shown + why;
  return false;
}

} // namespace Preset
} // namespace Vantrel
