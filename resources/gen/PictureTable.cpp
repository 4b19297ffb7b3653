/*
 * Turns a JSON table into checked picture entries and works out which files an entry stands for.
 * ParsePictureTable takes each object through the field reader, then the defaults, then the rules
 * of its kind, then a search for file names already taken. The later stages run only while the
 * entry has no problems, so they can rely on a known kind and on values in range. A faulty entry
 * is reported and left out, and parsing goes on with the next one.
 */
#include "PictureTable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QSet>
#include <cmath>

namespace resgen {
namespace {

// A kind added here also needs its branch in PicturePainter::PaintFrame, or its pictures stay
// empty.
const QStringList kKinds = {"panel", "skin", "strip", "icon", "sequence", "logo", "mask", "illustration"};
// A name missing from this set is reported as unknown, so a new field needs both a place here and
// a read in ParsePictureTable. "comment" is accepted but not read, which gives tables room for
// notes.
const QSet<QString> kFields = {
    "path",  "kind",   "width",     "height",   "frames",     "count",           "first",   "alpha",
    "color", "color2", "textColor", "border",   "background", "backgroundShape", "text",    "shape",
    "style", "radius", "title",     "fontSize", "bold",       "invert",          "padding", "glyphBox", "comment"};

// Reads the entry's fields into `e`; every problem is appended to `problems`.
class FieldReader {
public:
    FieldReader(const QJsonObject& o, QStringList* problems) : m_o(o), m_problems(problems) {}

    // Tests for presence only: a field set to null counts as given.
    bool Has(const char* key) const { return m_o.contains(QLatin1String(key)); }

    // An absent or bad value leaves *out as it was, so the entry keeps its initial value. Both
    // bounds are allowed values. The other readers treat absent and bad fields the same way.
    void Int(const char* key, int* out, int lo, int hi) {
        if (!Has(key))
            return;
        const QJsonValue v = m_o.value(QLatin1String(key));
        const double d = v.toDouble(std::nan(""));
        // A whole number written as 2.0 passes, while 2.5 and the text "2" do not.
        if (!v.isDouble() || std::floor(d) != d || d < lo || d > hi) {
            Problem(QStringLiteral("\"%1\" must be a whole number from %2 to %3")
                        .arg(QLatin1String(key))
                        .arg(lo)
                        .arg(hi));
            return;
        }
        *out = static_cast<int>(d);
    }

    void Real(const char* key, double* out, double lo, double hi) {
        if (!Has(key))
            return;
        const QJsonValue v = m_o.value(QLatin1String(key));
        // Fractions are allowed here, and both bounds count as valid.
        if (!v.isDouble() || v.toDouble() < lo || v.toDouble() > hi) {
            Problem(QStringLiteral("\"%1\" must be a number from %2 to %3")
                        .arg(QLatin1String(key))
                        .arg(lo)
                        .arg(hi));
            return;
        }
        *out = v.toDouble();
    }

    // [x, y, width, height] in whole pixels.
    void Box(const char* key, QRect* out) {
        if (!Has(key))
            return;
        const QJsonValue v = m_o.value(QLatin1String(key));
        const QJsonArray a = v.toArray();
        // toArray gives an empty array for any other type, so a wrong type ends in the same
        // message as a wrong length.
        bool good = v.isArray() && a.size() == 4;
        int n[4] = {0, 0, 0, 0};
        // Stops at the first bad number. Zero passes here because x and y may be 0; width and
        // height are held to at least 1 below. Whether the box fits the picture is left to
        // CheckKind.
        for (int i = 0; good && i < 4; ++i) {
            const double d = a.at(i).toDouble(std::nan(""));
            good = a.at(i).isDouble() && std::floor(d) == d && d >= 0 && d <= 4096;
            n[i] = good ? static_cast<int>(d) : 0;
        }
        if (!good || n[2] < 1 || n[3] < 1) {
            Problem(QStringLiteral("\"%1\" must be [x, y, width, height] in whole pixels, width and height "
                                   "at least 1")
                        .arg(QLatin1String(key)));
            return;
        }
        *out = QRect(n[0], n[1], n[2], n[3]);
    }

    void Bool(const char* key, bool* out) {
        if (!Has(key))
            return;
        const QJsonValue v = m_o.value(QLatin1String(key));
        if (!v.isBool()) {
            Problem(QStringLiteral("\"%1\" must be true or false").arg(QLatin1String(key)));
            return;
        }
        *out = v.toBool();
    }

    void Text(const char* key, QString* out) {
        if (!Has(key))
            return;
        const QJsonValue v = m_o.value(QLatin1String(key));
        if (!v.isString()) {
            Problem(QStringLiteral("\"%1\" must be a text").arg(QLatin1String(key)));
            return;
        }
        *out = v.toString();
    }

    void Color(const char* key, QColor* out) {
        if (!Has(key))
            return;
        QString name;
        // Text reports a value that is not a string; name then stays empty and is reported as no
        // colour as well.
        Text(key, &name);
        // QColor also understands colour names such as "red".
        QColor c(name);
        if (!c.isValid()) {
            Problem(QStringLiteral("\"%1\" is not a colour: \"%2\" (use #rrggbb or #aarrggbb)")
                        .arg(QLatin1String(key), name));
            return;
        }
        *out = c;
    }

    void Problem(const QString& text) { m_problems->append(text); }

private:
    // Held by reference, so the object must outlive the reader. In ParsePictureTable both last for
    // one pass of the loop.
    const QJsonObject& m_o;
    QStringList* m_problems;
};

// Returns the first run of '#', or a null string if the path has none.
QString HashRun(const QString& path) {
    static const QRegularExpression run(QStringLiteral("#+"));
    const QRegularExpressionMatch m = run.match(path);
    return m.hasMatch() ? m.captured(0) : QString();
}

// Counts runs, not characters: "a##b#" has two.
int CountHashRuns(const QString& path) {
    static const QRegularExpression run(QStringLiteral("#+"));
    int n = 0;
    auto it = run.globalMatch(path);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

// Fills what the table left out with the kind's defaults (resources/README.md).
void ApplyDefaults(PictureEntry& e) {
    const QString& k = e.kind;
    // An invalid colour means that the table gave none, so only then is the default used.
    auto orDefault = [](QColor& c, const QColor& d) {
        if (!c.isValid())
            c = d;
    };
    const QColor blue(0x24, 0x54, 0xff);
    const QColor ink(0x13, 0x20, 0x3e);
    // The main colour is settled first because skins, strips and sequences derive their second
    // colour from it below.
    if (k == QLatin1String("panel") || k == QLatin1String("skin") || k == QLatin1String("mask"))
        orDefault(e.color, Qt::white);
    else if (k == QLatin1String("illustration"))
        orDefault(e.color, QColor(0xa8, 0xb8, 0xf5));
    else
        orDefault(e.color, blue);

    if (k == QLatin1String("panel")) {
        orDefault(e.textColor, ink);
        // The table can only give a radius of 0 or more, so a negative one means that the field
        // was left out.
        if (e.radius < 0)
            e.radius = 0;
    } else if (k == QLatin1String("skin")) {
        orDefault(e.color2, e.color);
        // The limit keeps twice the radius below the smaller side, as CheckKind demands of a skin:
        // 10 pixels give 4, and 40 give 6.
        if (e.radius < 0)
            e.radius = qMin(6, (qMin(e.width, e.height) - 1) / 2);
    } else if (k == QLatin1String("strip")) {
        if (e.style.isEmpty())
            e.style = QStringLiteral("fill");
        // A strip paints its checked frame in the second colour, so the default is a darker shade
        // of the first.
        orDefault(e.color2, e.color.darker(140));
        orDefault(e.textColor, Qt::white);
        if (e.radius < 0)
            e.radius = qMin(4, qMin(e.width, e.height) / 2);
    } else if (k == QLatin1String("icon")) {
        // A negative padding means none was given. A glyph on a background gets more room around
        // it than one standing alone.
        if (e.padding < 0)
            e.padding = e.background.isValid() ? 0.25 : 0.12;
    } else if (k == QLatin1String("sequence")) {
        if (e.style.isEmpty())
            e.style = QStringLiteral("spinner");
        // The spinner's full ring defaults to the main colour at an alpha of 60 out of 255, so the
        // moving arc stands out.
        QColor track = e.color;
        track.setAlpha(60);
        orDefault(e.color2, track);
        orDefault(e.textColor, Qt::white);
    } else if (k == QLatin1String("logo")) {
        orDefault(e.textColor, ink);
        if (e.shape.isEmpty())
            e.shape = QStringLiteral("video-camera");
    } else if (k == QLatin1String("mask")) {
        if (e.shape.isEmpty())
            e.shape = QStringLiteral("circle");
        if (e.radius < 0)
            e.radius = qMin(e.width, e.height) / 5;
    } else if (k == QLatin1String("illustration")) {
        orDefault(e.color2, QColor(0xee, 0xf2, 0xff));
        orDefault(e.textColor, QColor(0x88, 0x88, 0x88));
    }
    // Covers the kinds that set no radius above. PaintIcon takes 0 as leave to choose its own
    // rounding.
    if (e.radius < 0)
        e.radius = 0;
}

// Checks the rules between fields, after the defaults are in. The reader is needed to tell what
// the table itself gave from what was filled in. Besides checking, this sets the frame count of a
// strip that has none.
void CheckKind(const FieldReader& r, PictureEntry& e, QStringList* problems) {
    // The part after the last dot; a path without a dot comes back whole and fails the test below.
    const QString ext = e.path.section(QLatin1Char('.'), -1).toLower();
    const bool sequence = e.kind == QLatin1String("sequence");
    const bool strip = e.kind == QLatin1String("strip");

    if (!QStringList{"png", "jpg", "jpeg", "ico", "svg"}.contains(ext))
        problems->append(QStringLiteral("the path must end in .png, .jpg, .ico or .svg"));
    // RenderImage makes an image with alpha whenever the flag is set, so the table has to switch
    // it off for a JPEG.
    if ((ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) && e.alpha)
        problems->append(QStringLiteral("a JPEG picture has no alpha: set \"alpha\": false"));
    if (ext == QLatin1String("ico") && (e.width > 256 || e.height > 256))
        problems->append(QStringLiteral("an .ico picture is at most 256 x 256"));
    if (ext == QLatin1String("svg") && (strip || sequence))
        problems->append(QStringLiteral("strips and sequences are PNG pictures"));

    if (strip) {
        // Four frames cover the states up to disabled; the checked one has to be asked for with 5.
        if (!r.Has("frames"))
            e.frames = 4;
        if (e.frames < 2)
            problems->append(QStringLiteral("a strip has 2 to 5 frames"));
    } else if (e.frames != 1) {
        problems->append(QStringLiteral("only a strip has \"frames\""));
    }

    const int runs = CountHashRuns(e.path);
    if (sequence) {
        const QString run = HashRun(e.path);
        // The last number decides the width: first 98 with a count of 5 ends at 102 and needs
        // "###".
        if (runs != 1)
            problems->append(QStringLiteral("a sequence path holds one run of '#' for the number"));
        else if (QString::number(e.first + e.count - 1).size() > run.size())
            problems->append(QStringLiteral("the numbers do not fit the run of '#'"));
        if (e.count < 2)
            problems->append(QStringLiteral("a sequence has a \"count\" of 2 or more"));
    } else {
        if (runs != 0)
            problems->append(QStringLiteral("only a sequence path holds '#'"));
        // Asks for presence because the values alone cannot tell a default from a number in the
        // table.
        if (r.Has("count") || r.Has("first"))
            problems->append(QStringLiteral("only a sequence has \"count\" and \"first\""));
    }

    if ((e.kind == QLatin1String("skin") || e.kind == QLatin1String("mask")) && !e.alpha)
        problems->append(QStringLiteral("a %1 needs alpha: its transparency is the mask").arg(e.kind));
    if (e.kind == QLatin1String("skin")) {
        // Doubling avoids the rounding of a halved height: at height 101 a band of 50 passes and
        // 51 fails, while at height 100 even 50 fails.
        if (e.title * 2 >= e.height)
            problems->append(QStringLiteral("the title band must stay above the middle row"));
        // For a smaller side of 40 pixels, 19 is the largest radius that passes.
        if (e.radius * 2 >= qMin(e.width, e.height))
            problems->append(QStringLiteral("the radius must stay below half the smaller side"));
    } else if (r.Has("title")) {
        problems->append(QStringLiteral("only a skin has \"title\""));
    }

    // A box that touches the picture's edges still counts as within it.
    if (r.Has("glyphBox") && e.glyphBox.isValid()) {
        if (e.kind != QLatin1String("icon"))
            problems->append(QStringLiteral("only an icon has \"glyphBox\""));
        else if (!QRect(0, 0, e.width, e.height).contains(e.glyphBox))
            problems->append(QStringLiteral("the \"glyphBox\" must lie within the picture"));
    }
    if ((e.kind == QLatin1String("icon") || e.kind == QLatin1String("illustration")) && e.shape.isEmpty())
        problems->append(QStringLiteral("an %1 needs a \"shape\"").arg(e.kind));

    // Only a style from the table is tested, as the default ones are in these lists. Other kinds
    // get an empty list, so whatever style they name is refused.
    if (r.Has("style")) {
        const QStringList allowed = sequence ? QStringList{"spinner", "pulse", "blink"}
                                    : strip  ? QStringList{"fill", "glyph"}
                                             : QStringList{};
        if (!allowed.contains(e.style))
            problems->append(allowed.isEmpty()
                                 ? QStringLiteral("only a sequence or a strip has \"style\"")
                                 : QStringLiteral("\"style\" is one of: %1").arg(allowed.join(", ")));
    }
    // Blinking draws nothing but the glyph, so its files would be blank without a shape. The
    // spinner has its ring and the pulse its disc.
    if (sequence && e.style == QLatin1String("blink") && e.shape.isEmpty())
        problems->append(QStringLiteral("a blinking sequence needs a \"shape\""));
    // Tested for each kind, although only PaintIcon uses the value.
    if (!QStringList{"circle", "rounded", "square"}.contains(e.backgroundShape))
        problems->append(QStringLiteral("\"backgroundShape\" is one of: circle, rounded, square"));
    if (e.kind == QLatin1String("mask") && !e.shape.isEmpty() &&
        !QStringList{"circle", "rounded"}.contains(e.shape))
        problems->append(QStringLiteral("a mask's \"shape\" is circle or rounded"));
}

}  // namespace

bool IsSafeRelativePath(const QString& path) {
    // '#' is allowed because sequence paths carry it in place of the number. The '-' stands last
    // in the set so that it means itself and not a range.
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9_./#-]+$"));
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || !allowed.match(path).hasMatch())
        return false;
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        // An empty part comes from a doubled or trailing slash, as in "a//b" or "a/". Only whole
        // parts are compared, so a name such as "..a" passes.
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

// Returns false if at least one entry had a problem, yet the good entries are still appended.
// Neither list is cleared first, so several tables can be gathered into the same ones.
bool ParsePictureTable(const QByteArray& json, const QString& tableName, QVector<PictureEntry>* entries,
                       QStringList* errors) {
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        errors->append(QStringLiteral("%1: not valid JSON at offset %2: %3")
                           .arg(tableName)
                           .arg(parseError.offset)
                           .arg(parseError.errorString()));
        return false;
    }
    if (!doc.isArray()) {
        errors->append(QStringLiteral("%1: the table must be a JSON array of entries").arg(tableName));
        return false;
    }
    const QJsonArray array = doc.array();
    bool ok = true;
    // Holds the file names of this call only, so a clash between two tables is not noticed here.
    // Names that differ in case count as different.
    QSet<QString> seen;
    for (int i = 0; i < array.size(); ++i) {
        PictureEntry e;
        e.where = QStringLiteral("%1[%2]").arg(tableName).arg(i);
        QStringList problems;
        if (!array.at(i).isObject()) {
            errors->append(e.where + QStringLiteral(": an entry must be a JSON object"));
            ok = false;
            continue;
        }
        const QJsonObject o = array.at(i).toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            // Catches misspelt names such as "colour", which the readers would otherwise pass over
            // as absent.
            if (!kFields.contains(it.key()))
                problems.append(QStringLiteral("unknown field \"%1\"").arg(it.key()));
        }
        // Shares the entry's problem list, so the reader's messages stand beside those added here.
        FieldReader r(o, &problems);
        // Only reports the gap; the reads below skip an absent field by themselves.
        for (const char* required : {"path", "kind", "width", "height"}) {
            if (!r.Has(required))
                problems.append(QStringLiteral("\"%1\" is missing").arg(QLatin1String(required)));
        }
        r.Text("path", &e.path);
        r.Text("kind", &e.kind);
        r.Int("width", &e.width, 1, 4096);
        r.Int("height", &e.height, 1, 4096);
        r.Int("frames", &e.frames, 1, 5);
        r.Int("count", &e.count, 1, 999);
        r.Int("first", &e.first, 0, 999);
        r.Bool("alpha", &e.alpha);
        r.Color("color", &e.color);
        r.Color("color2", &e.color2);
        r.Color("textColor", &e.textColor);
        r.Color("border", &e.border);
        r.Color("background", &e.background);
        r.Text("backgroundShape", &e.backgroundShape);
        r.Text("text", &e.text);
        r.Text("shape", &e.shape);
        r.Text("style", &e.style);
        r.Int("radius", &e.radius, 0, 2048);
        r.Int("title", &e.title, 0, 4096);
        r.Int("fontSize", &e.fontSize, 1, 512);
        r.Bool("bold", &e.bold);
        r.Bool("invert", &e.invert);
        r.Real("padding", &e.padding, 0.0, 0.45);
        r.Box("glyphBox", &e.glyphBox);
        // A missing path has been reported already, and the test for empty avoids a second message
        // about it. The kind is treated likewise below.
        if (!e.path.isEmpty() && !IsSafeRelativePath(e.path))
            problems.append(
                QStringLiteral("the path must stay below the program folder and use "
                               "only A-Z a-z 0-9 _ . / # -"));
        if (!e.kind.isEmpty() && !kKinds.contains(e.kind))
            problems.append(
                QStringLiteral("unknown kind \"%1\" (one of: %2)").arg(e.kind, kKinds.join(", ")));
        // Defaults and kind rules work from the kind and the sizes, so on a faulty entry they
        // would only add misleading messages.
        if (problems.isEmpty()) {
            ApplyDefaults(e);
            CheckKind(r, e, &problems);
        }
        if (problems.isEmpty()) {
            // Compares the final names, so the sequence "a_##.png" starting at 1 clashes with a
            // plain "a_01.png". A clashing entry still records its names, and later entries are
            // compared with those as well.
            for (const QString& file : OutputFiles(e)) {
                if (seen.contains(file))
                    problems.append(QStringLiteral("\"%1\" is drawn twice in this table").arg(file));
                seen.insert(file);
            }
        }
        if (!problems.isEmpty()) {
            // The position in the table is always given, and the path too once it is known.
            const QString label = e.path.isEmpty() ? e.where : QStringLiteral("%1 (%2)").arg(e.where, e.path);
            for (const QString& p : problems)
                errors->append(label + QStringLiteral(": ") + p);
            ok = false;
            continue;
        }
        entries->append(e);
    }
    return ok;
}

// The order counts: PicturePainter::Write passes a file's position in this list on as its file
// index, which sets the phase of a sequence picture.
QStringList OutputFiles(const PictureEntry& entry) {
    if (entry.kind != QLatin1String("sequence"))
        return {entry.path};
    const QString run = HashRun(entry.path);
    QStringList files;
    for (int n = entry.first; n < entry.first + entry.count; ++n) {
        QString path = entry.path;
        // Pads with zeros to the length of the run: "f_###.png" from 9 with a count of 2 gives
        // f_009.png and f_010.png. A longer number would widen the name, which CheckKind rules out
        // beforehand.
        path.replace(path.indexOf(run), run.size(),
                     QStringLiteral("%1").arg(n, run.size(), 10, QLatin1Char('0')));
        files.append(path);
    }
    return files;
}

}  // namespace resgen
