/*
 * Reads the protocol source text and builds protocol entries, each a tree of root, frames and
 * elements. ParseProtocolSource tokenizes each line and passes it to SourceParser. A "protocol
 * PIDnnnn" line opens a PendingProtocol, protocol keywords fill its root and entry fields, and
 * each "frame" line adds a frame node. Each element line attaches to the latest frame, using
 * static tables of setters and element forms. A protocol is validated as a whole only when the
 * next one opens or the text ends, so references may point forward. Errors collect with file and
 * line, and entries are returned only if none occurred.
 */
#include "lib/ProtocolSource.h"

#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "lib/SourceTokens.h"
#include "protocol/DurationText.h"

namespace irt {

namespace {

// ---- field setters -------------------------------------------------------

template <size_t N>
bool setText(ShortString<N>& field, const std::string& text, const std::string& what, std::string& err) {
    // N is the byte capacity of the target ShortString. Longer text is rejected, never cut: a
    // 20-byte name into a 15-byte field reports "is 20 bytes; at most 15 fit".
    if (text.size() > N) {
        err = what + " " + QuoteSourceText(text) + " is " + std::to_string(text.size()) + " bytes; at most " +
              std::to_string(N) + " fit";
        return false;
    }
    field = text;
    return true;
}

// The same rule for plain std::string fields, whose capacity is passed in, such as
// IndexNameCapacity.
bool setString(std::string& field, const std::string& text, size_t capacity, const std::string& what,
               std::string& err) {
    if (text.size() > capacity) {
        err = what + " " + QuoteSourceText(text) + " is " + std::to_string(text.size()) + " bytes; at most " +
              std::to_string(capacity) + " fit";
        return false;
    }
    field = text;
    return true;
}

// The allowed range is the full range of T, so a uint8_t field takes 0..255 and an int16_t field
// -32768..32767; the parsed int64 is narrowed only after that check.
template <class T>
bool setNumber(T& field, const std::string& text, const std::string& what, std::string& err) {
    int64_t v;
    if (!ParseSourceInt(text, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), v)) {
        err = what + " " + QuoteSourceText(text) + " is not an integer from " +
              std::to_string(int64_t(std::numeric_limits<T>::min())) + " to " +
              std::to_string(int64_t(std::numeric_limits<T>::max()));
        return false;
    }
    field = static_cast<T>(v);
    return true;
}

// Captions become lines of the tree text, whose reader takes leading blanks as
// indentation and ends a line at CR or LF.
bool checkCaption(const std::string& caption, const std::string& what, std::string& err) {
    // An empty caption has no line to write. Only the first character is tested for a blank, since
    // only leading blanks count as indentation. The control-character test also rejects CR, LF and
    // tab.
    if (caption.empty()) {
        err = what + " is empty";
        return false;
    }
    if (caption[0] == ' ') {
        err = what + " " + QuoteSourceText(caption) + " begins with a blank";
        return false;
    }
    for (char c : caption) {
        if (static_cast<unsigned char>(c) < 0x20) {
            err = what + " " + QuoteSourceText(caption) + " holds a control character";
            return false;
        }
    }
    return true;
}

// Accepts one comma-separated integer list, or several separated by '|', such as
// "9000,-4500|9000,-2250"; the result is false when any alternative fails to parse.
bool parsesAsDurations(std::string_view text) {
    TStrArray alternatives;
    if (text.find('|') != std::string_view::npos)
        SplitTrimmed(text, '|', alternatives);
    else
        alternatives.emplace_back(text);
    if (alternatives.empty()) return false;
    for (const auto& a : alternatives) {
        bool ok;
        UserStrArray list;
        ParseIntList(a, ',', ok, list);
        if (!ok) return false;
    }
    return true;
}

// Only plain decimal digits are accepted, so a sign or blank fails, and the value must lie in
// 1..max.
bool isDecimalCount(std::string_view text, int64_t max) {
    int64_t v;
    return text.find_first_not_of("0123456789") == std::string_view::npos && ParseSourceInt(text, 1, max, v);
}

// ---- attribute tables ----------------------------------------------------

using FrameSetter = std::function<bool(TProtocolFrameRec&, const std::string&, std::string&)>;
using ElementSetter = std::function<bool(TProtocolElementRec&, const std::string&, std::string&)>;

// Maps each frame key=value setting to a setter on the frame record; the table is built once, on
// first use. "caption" is absent because captions go to the tree node, not the record.
const std::map<std::string, FrameSetter>& frameAttributes() {
    static const std::map<std::string, FrameSetter> table = {
        {"id", [](auto& f, auto& v, auto& e) { return setNumber(f.Id, v, "frame id", e); }},
        {"period", [](auto& f, auto& v, auto& e) { return setNumber(f.Period, v, "period", e); }},
        {"repeat", [](auto& f, auto& v, auto& e) { return setNumber(f.IsRepeat, v, "repeat", e); }},
        {"same-as", [](auto& f, auto& v, auto& e) { return setNumber(f.SameAsFrame, v, "same-as", e); }},
        {"inverse-of", [](auto& f, auto& v, auto& e) { return setNumber(f.InverseOfFrame, v, "inverse-of", e); }},
        {"last0", [](auto& f, auto& v, auto& e) { return setText(f.LastDigit0, v, "last0", e); }},
        {"last1", [](auto& f, auto& v, auto& e) { return setText(f.LastDigit1, v, "last1", e); }},
        {"no-last-alt",
         [](auto& f, auto& v, auto& e) { return setNumber(f.NoLastDigitAlt, v, "no-last-alt", e); }},
    };
    return table;
}

// Element settings run after the element form's Fill, so any of them overrides a default the form
// set.
const std::map<std::string, ElementSetter>& elementAttributes() {
    static const std::map<std::string, ElementSetter> table = {
        {"durations", [](auto& r, auto& v, auto& e) { return setText(r.Durations, v, "durations", e); }},
        {"data", [](auto& r, auto& v, auto& e) { return setNumber(r.IsData, v, "data", e); }},
        {"same-as", [](auto& r, auto& v, auto& e) { return setNumber(r.SameAsElement, v, "same-as", e); }},
        {"inverse-of",
         [](auto& r, auto& v, auto& e) { return setNumber(r.InverseOfElement, v, "inverse-of", e); }},
        {"range", [](auto& r, auto& v, auto& e) { return setText(r.DigitRange, v, "range", e); }},
        {"kind", [](auto& r, auto& v, auto& e) { return setNumber(r.Kind, v, "kind", e); }},
        {"value", [](auto& r, auto& v, auto& e) { return setNumber(r.Value, v, "value", e); }},
        {"settable", [](auto& r, auto& v, auto& e) { return setNumber(r.Settable, v, "settable", e); }},
        {"expr", [](auto& r, auto& v, auto& e) { return setText(r.Expression, v, "expr", e); }},
    };
    return table;
}

// ---- element forms -------------------------------------------------------

// The positional values after id and name, and how they fill the record.
struct ElementForm {
    // Names of the positional values; their number sets how many values a line needs, and the
    // names appear in usage messages.
    std::vector<const char*> Values;
    // Receives exactly Values.size() texts, in line order.
    std::function<bool(TProtocolElementRec&, const std::vector<std::string>&, std::string&)> Fill;
};

// A data element keeps its digit count as text in Durations; checkElement later requires 1 to 64.
bool fillData(TProtocolElementRec& r, const std::string& digits, uint8_t settable, uint8_t kind, std::string& err) {
    r.IsData = 1;
    r.Settable = settable;
    r.Kind = kind;
    return setText(r.Durations, digits, "digit count", err);
}

// Each element keyword fixes its positional values and the record defaults. lit holds literal
// durations. par and tog hold settable data, tog with KindOnRequest. The two-value forms hold
// unsettable data plus either a value or an expression with KindNeverParam. cpy and inv are data
// taken from another element, whose digit count they inherit at close. element sets nothing,
// leaving everything to settings.
const std::map<std::string, ElementForm>& elementForms() {
    using V = std::vector<std::string>;
    static const std::map<std::string, ElementForm> table = {
        {"lit", {{"durations"}, [](auto& r, const V& v, auto& e) { return setText(r.Durations, v[0], "durations", e); }}},
        {"par", {{"digit count"}, [](auto& r, const V& v, auto& e) { return fillData(r, v[0], 1, 0, e); }}},
        {"tog",
         {{"digit count"},
          [](auto& r, const V& v, auto& e) { return fillData(r, v[0], 1, TProtocolElementRec::KindOnRequest, e); }}},
        {"fix",
         {{"digit count", "value"},
          [](auto& r, const V& v, auto& e) {
              return fillData(r, v[0], 0, 0, e) && setNumber(r.Value, v[1], "value", e);
          }}},
        {"chk",
         {{"digit count", "expression"},
          [](auto& r, const V& v, auto& e) {
              return fillData(r, v[0], 0, TProtocolElementRec::KindNeverParam, e) &&
                     setText(r.Expression, v[1], "expression", e);
          }}},
        {"cpy",
         {{"source element id"},
          [](auto& r, const V& v, auto& e) {
              r.IsData = 1;
              return setNumber(r.SameAsElement, v[0], "source element id", e);
          }}},
        {"inv",
         {{"source element id"},
          [](auto& r, const V& v, auto& e) {
              r.IsData = 1;
              return setNumber(r.InverseOfElement, v[0], "source element id", e);
          }}},
        {"element", {{}, [](auto&, const V&, auto&) { return true; }}},
    };
    return table;
}

// ---- the parser ----------------------------------------------------------

struct NodeAt {
    // A node in the entry's tree plus its source line, so checks at close can report where it was
    // written.
    TMyTeeMode* Node;
    int Line;
};

// Everything gathered for the protocol being read; it stays pending until closeProtocol validates
// it and keeps or drops it.
struct PendingProtocol {
    ProtocolSourceEntry Entry;
    int Line = 0;
    // Set when the protocol line itself is bad. The protocol's later lines are then skipped
    // without messages, and it is never kept.
    bool Broken = false;
    // Symbol lines are recorded as "symbol N", so each symbol index may be given once.
    std::set<std::string> Given; // protocol-level keywords seen
    // Kept apart from the root because, when none is given, the name is used as the caption at
    // close.
    std::string Caption;
    std::vector<NodeAt> Frames;
    std::vector<NodeAt> Elements;
    std::map<int32_t, int> FrameIds;   // id -> line
    std::map<int32_t, int> ElementIds; // id -> line
};

// Receives tokenized lines in order and keeps at most one protocol pending. Errors go straight
// into the caller's vector. pids_ spans the whole file, so a repeated PID is reported with its
// first line.
class SourceParser {
public:
    SourceParser(std::string_view file, std::vector<std::string>& errors) : file_(file), errors_(errors) {}

    void parseLine(int line, const SourceTokens& toks);
    void finish();

    ProtocolSourceEntries Entries;

private:
    void error(int line, const std::string& msg) {
        errors_.push_back(std::string(file_) + ":" + std::to_string(line) + ": " + msg);
    }
    void startProtocol(int line, const SourceTokens& toks);
    void protocolField(int line, const std::string& word, const SourceTokens& toks);
    bool setProtocolField(const std::string& word, const SourceTokens& toks, std::string& err);
    void frameLine(int line, const SourceTokens& toks);
    void elementLine(int line, const ElementForm& form, const SourceTokens& toks);
    bool positionals(const SourceTokens& toks, size_t count, const std::string& what, std::string& err);

    void closeProtocol();
    void checkRequired(PendingProtocol& p);
    void checkFrames(PendingProtocol& p);
    void checkElements(PendingProtocol& p);
    void checkElement(PendingProtocol& p, const NodeAt& at);
    void checkSizes(PendingProtocol& p);

    std::string_view file_;
    std::vector<std::string>& errors_;
    std::optional<PendingProtocol> current_;
    std::map<std::string, int> pids_; // PID -> line
};

// Counts the unkeyed tokens after the keyword up to the first key=value token and requires exactly
// count of them. "par 3 mode 8 kind=2" has three, matching par's ID, NAME and digit count. Unkeyed
// tokens after a setting are caught by the callers.
bool SourceParser::positionals(const SourceTokens& toks, size_t count, const std::string& what, std::string& err) {
    size_t n = 1;
    while (n < toks.size() && toks[n].Key.empty()) ++n;
    if (n - 1 < count) {
        err = what + ": missing " + std::to_string(count - (n - 1)) + " of " + std::to_string(count) + " values";
        return false;
    }
    if (n - 1 > count) {
        // toks[count + 1] is the first value beyond the expected ones.
        err = what + ": unexpected value " + QuoteSourceText(toks[count + 1].Text);
        return false;
    }
    return true;
}

void SourceParser::parseLine(int line, const SourceTokens& toks) {
    if (toks.empty()) return;
    const SourceToken& head = toks[0];
    // A quoted word or a key=value token cannot serve as the keyword.
    if (!head.Key.empty() || head.Quoted) {
        error(line, "a line must begin with a keyword");
        return;
    }
    const std::string& word = head.Text;
    // "protocol" is accepted anywhere, since it is what opens a protocol.
    if (word == "protocol") return startProtocol(line, toks);
    if (!current_) return error(line, "\"" + word + "\" outside a protocol (begin one with: protocol PIDnnnn)");
    if (word == "frame") return frameLine(line, toks);
    // Element keywords are tried before protocol keywords; any other word falls to protocolField,
    // which reports unknown words.
    auto form = elementForms().find(word);
    if (form != elementForms().end()) return elementLine(line, form->second, toks);
    protocolField(line, word, toks);
}

void SourceParser::startProtocol(int line, const SourceTokens& toks) {
    // The previous protocol is validated and closed before the new one replaces it.
    closeProtocol();
    current_.emplace();
    current_->Line = line;
    std::string err;
    // "protocol" takes exactly one value. When positionals passes but more tokens follow, they are
    // settings and err is still empty, which selects the message.
    if (!positionals(toks, 1, "protocol", err) || toks.size() != 2) {
        current_->Broken = true;
        return error(line, err.empty() ? "protocol takes no key=value settings" : err);
    }
    const std::string& pid = toks[1].Text;
    // "PID0042" passes; "PID42" and "pid0042" fail.
    bool wellFormed = pid.size() == 7 && pid.compare(0, 3, "PID") == 0 &&
                      pid.find_first_not_of("0123456789", 3) == std::string::npos;
    if (!wellFormed) {
        current_->Broken = true;
        return error(line, "protocol id " + QuoteSourceText(pid) + " is not PID followed by four digits");
    }
    auto [it, fresh] = pids_.emplace(pid, line);
    // A repeated PID is reported but not marked Broken, so the body of that protocol is still
    // checked.
    if (!fresh) error(line, "duplicate protocol " + pid + " (first at line " + std::to_string(it->second) + ")");
    current_->Entry.View.Root->SetData(TProtocolRootRec{});
    current_->Entry.View.RootRec()->PID = pid;
    // Number defaults to the PID digits (42 for PID0042); a "number" line overrides it.
    current_->Entry.Number = std::stoi(pid.substr(3));
}

bool isProtocolKeyword(const std::string& word) {
    static const std::set<std::string> known = {"name",      "caption",     "index-name", "description", "selectable",
                                                "index-value", "kind",      "number",     "chip",        "carrier",
                                                "time-unit", "digit-order", "symbol"};
    return known.count(word) != 0;
}

void SourceParser::protocolField(int line, const std::string& word, const SourceTokens& toks) {
    PendingProtocol& p = *current_;
    if (p.Broken) return;
    if (!isProtocolKeyword(word)) return error(line, "unknown keyword \"" + word + "\"");
    // Protocol keywords must come before the first frame.
    if (!p.Frames.empty()) return error(line, "\"" + word + "\" must come before the first frame");
    // "symbol 3" and "symbol 4" count as different keywords for the repeat check.
    std::string key = word == "symbol" && toks.size() > 1 ? word + " " + toks[1].Text : word;
    if (!p.Given.insert(key).second) return error(line, "\"" + key + "\" given twice");
    std::string err;
    if (!setProtocolField(word, toks, err)) error(line, err);
}

bool SourceParser::setProtocolField(const std::string& word, const SourceTokens& toks, std::string& err) {
    PendingProtocol& p = *current_;
    TProtocolRootRec& root = *p.Entry.View.RootRec();
    ProtocolSourceEntry& e = p.Entry;
    if (word == "symbol") {
        if (!positionals(toks, 2, "symbol", err)) return false;
        if (toks.size() != 3) {
            err = "symbol takes no key=value settings";
            return false;
        }
        int64_t index;
        // The index picks one of the 16 root symbols; its durations text is checked at close.
        if (!ParseSourceInt(toks[1].Text, 0, 15, index)) {
            err = "symbol number " + QuoteSourceText(toks[1].Text) + " is not 0 to 15";
            return false;
        }
        return setText(root.Symbols[size_t(index)], toks[2].Text, "symbol " + toks[1].Text, err);
    }
    if (!positionals(toks, 1, word, err)) return false;
    if (toks.size() != 2) {
        err = word + " takes no key=value settings";
        return false;
    }
    const std::string& v = toks[1].Text;
    if (word == "name") return setText(root.Name, v, "name", err);
    // The caption is checked now but stored in p.Caption and applied to the root node at close.
    if (word == "caption") return checkCaption(v, "caption", err) && (p.Caption = v, true);
    if (word == "index-name") return setString(e.IndexName, v, IndexNameCapacity, "index-name", err);
    if (word == "description") return setString(e.Description, v, DescriptionCapacity, "description", err);
    if (word == "selectable") return setString(e.Selectable, v, SelectableCapacity, "selectable", err);
    if (word == "index-value") return setNumber(e.IndexValue, v, "index-value", err);
    if (word == "kind") return setNumber(e.Kind, v, "kind", err);
    if (word == "number") return setNumber(e.Number, v, "number", err);
    if (word == "chip") return setText(root.ChipName, v, "chip", err);
    if (word == "carrier") return setNumber(root.Carrier, v, "carrier", err);
    if (word == "time-unit") return setNumber(root.TimeUnit, v, "time-unit", err);
    // digit-order
    if (v == "lsb") return root.DigitOrder = 1, true;
    if (v == "msb") return root.DigitOrder = 0, true;
    return setNumber(root.DigitOrder, v, "digit-order (lsb, msb or an integer)", err);
}

void SourceParser::frameLine(int line, const SourceTokens& toks) {
    PendingProtocol& p = *current_;
    if (p.Broken) return;
    std::string err;
    if (!positionals(toks, 1, "frame", err)) return error(line, err + " (frame NAME key=value...)");
    TProtocolFrameRec rec;
    // The frame id defaults to its position (0 for the first frame); an id= setting overrides it.
    rec.Id = int32_t(p.Frames.size());
    std::string caption;
    bool noLastAltGiven = false;
    if (!setText(rec.Name, toks[1].Text, "frame name", err)) return error(line, err);
    for (size_t i = 2; i < toks.size(); ++i) {
        const SourceToken& t = toks[i];
        if (t.Key.empty()) return error(line, "value " + QuoteSourceText(t.Text) + " after the key=value settings");
        // The caption belongs to the tree node, so it bypasses the record setters.
        if (t.Key == "caption") {
            caption = t.Text;
            continue;
        }
        auto it = frameAttributes().find(t.Key);
        if (it == frameAttributes().end()) return error(line, "unknown frame setting \"" + t.Key + "\"");
        if (!it->second(rec, t.Text, err)) return error(line, err);
        noLastAltGiven = noLastAltGiven || t.Key == "no-last-alt";
    }
    // Without alternatives the last digit must use the ordinary symbols.
    if (!noLastAltGiven) rec.NoLastDigitAlt = rec.LastDigit0.empty() && rec.LastDigit1.empty() ? 1 : 0;
    if (caption.empty()) caption = rec.Name.str();
    if (!checkCaption(caption, "frame caption", err)) return error(line, err);
    for (const auto* alt : {&rec.LastDigit0, &rec.LastDigit1})
        if (!alt->empty() && !parsesAsDurations(alt->view()))
            return error(line, "last-digit alternative " + QuoteSourceText(alt->view()) + " is not a duration list");
    // Duplicate ids are checked after all settings, since id= may change the default.
    auto [it, fresh] = p.FrameIds.emplace(rec.Id, line);
    if (!fresh)
        return error(line, "duplicate frame id " + std::to_string(rec.Id) + " (first at line " +
                               std::to_string(it->second) + ")");
    // The new frame becomes p.Frames.back(), the frame that the following element lines attach to.
    p.Frames.push_back({p.Entry.View.AddFrame(rec, caption), line});
}

void SourceParser::elementLine(int line, const ElementForm& form, const SourceTokens& toks) {
    PendingProtocol& p = *current_;
    if (p.Broken) return;
    const std::string& word = toks[0].Text;
    if (p.Frames.empty()) return error(line, "\"" + word + "\" before the first frame");
    std::string err;
    // ID and NAME plus the form's values: chk needs 4, and its usage reads "chk ID NAME <digit
    // count> <expression>".
    size_t count = 2 + form.Values.size();
    if (!positionals(toks, count, word, err)) {
        std::string usage = word + " ID NAME";
        for (const char* v : form.Values) usage += std::string(" <") + v + ">";
        return error(line, err + " (" + usage + ")");
    }
    TProtocolElementRec rec;
    if (!setNumber(rec.Id, toks[1].Text, "element id", err) || !setText(rec.Name, toks[2].Text, "element name", err))
        return error(line, err);
    std::vector<std::string> values;
    // toks[3..count] are the form's values that follow the id and name.
    for (size_t i = 3; i <= count; ++i) values.push_back(toks[i].Text);
    // Fill runs before the settings so that settings can override the form's defaults.
    if (!form.Fill(rec, values, err)) return error(line, err);
    std::string caption = rec.Name.str();
    for (size_t i = count + 1; i < toks.size(); ++i) {
        const SourceToken& t = toks[i];
        if (t.Key.empty()) return error(line, "value " + QuoteSourceText(t.Text) + " after the key=value settings");
        if (t.Key == "caption") {
            caption = t.Text;
            continue;
        }
        auto it = elementAttributes().find(t.Key);
        if (it == elementAttributes().end()) return error(line, "unknown element setting \"" + t.Key + "\"");
        if (!it->second(rec, t.Text, err)) return error(line, err);
    }
    if (!checkCaption(caption, "element caption", err)) return error(line, err);
    // Element ids must be unique across all frames of the protocol.
    auto [it, fresh] = p.ElementIds.emplace(rec.Id, line);
    if (!fresh)
        return error(line, "duplicate element id " + std::to_string(rec.Id) + " (first at line " +
                               std::to_string(it->second) + ")");
    // The element attaches to the most recent frame.
    p.Elements.push_back({p.Entry.View.AddElement(p.Frames.back().Node, rec, caption), line});
}

void SourceParser::closeProtocol() {
    if (!current_) return;
    PendingProtocol& p = *current_;
    if (!p.Broken) {
        // Only errors from the checks below are counted here. Line errors reported earlier for
        // this protocol do not block the push, but ParseProtocolSource drops all entries whenever
        // any error exists.
        size_t before = errors_.size();
        checkRequired(p);
        checkFrames(p);
        checkElements(p);
        // Size is measured only when the checks found nothing, and the entry is kept only if that
        // passes too.
        if (errors_.size() == before) checkSizes(p);
        if (errors_.size() == before) Entries.push_back(std::move(p.Entry));
    }
    // Reset in every case, including a Broken protocol, which is simply dropped.
    current_.reset();
}

void SourceParser::checkRequired(PendingProtocol& p) {
    TProtocolRootRec& root = *p.Entry.View.RootRec();
    // "number" is not required because it defaults from the PID.
    for (const char* word : {"name", "selectable", "carrier", "time-unit", "digit-order"})
        if (!p.Given.count(word))
            error(p.Line, "protocol " + root.PID.str() + " lacks \"" + word + "\"");
    if (p.Frames.empty()) error(p.Line, "protocol " + root.PID.str() + " has no frame");
    std::string err;
    std::string caption = p.Caption.empty() ? root.Name.str() : p.Caption;
    // The caption is checked only when a name was given, since a missing name has already been
    // reported.
    if (p.Given.count("name") && !checkCaption(caption, "protocol caption", err)) error(p.Line, err);
    p.Entry.View.Root->Caption = caption;
    // Without index-name, the protocol name is used.
    if (!p.Given.count("index-name")) p.Entry.IndexName = root.Name.str();
    for (const auto& s : root.Symbols)
        if (!s.empty() && !parsesAsDurations(s.view()) )
            error(p.Line, "symbol " + QuoteSourceText(s.view()) + " is not a duration list");
}

void SourceParser::checkFrames(PendingProtocol& p) {
    for (const NodeAt& f : p.Frames) {
        const TProtocolFrameRec& rec = *f.Node->FrameRec();
        if (f.Node->Count() == 0) error(f.Line, "frame " + QuoteSourceText(rec.Name.view()) + " has no element");
        // -1 means no reference. References resolve against every frame id of the protocol, so
        // later frames may be named.
        for (int32_t ref : {rec.SameAsFrame, rec.InverseOfFrame})
            if (ref != -1 && !p.FrameIds.count(ref))
                error(f.Line, "frame " + std::to_string(ref) + " does not exist");
    }
}

void SourceParser::checkElements(PendingProtocol& p) {
    for (const NodeAt& at : p.Elements) checkElement(p, at);
}

void SourceParser::checkElement(PendingProtocol& p, const NodeAt& at) {
    TProtocolElementRec& rec = *at.Node->ElementRec();
    // SameAsElement wins when both references are set.
    int32_t source = rec.SameAsElement != -1 ? rec.SameAsElement : rec.InverseOfElement;
    if (source != -1) {
        // The source must be declared in this protocol's ElementIds before the tree is searched.
        TMyTeeMode* src = p.ElementIds.count(source) ? FindElementNode(source, p.Entry.View) : nullptr;
        if (!src) return error(at.Line, "element " + std::to_string(source) + " does not exist");
        // A copy sends as many digits as its source unless told otherwise.
        if (rec.Durations.empty()) rec.Durations = src->ElementRec()->Durations;
        // Elements are checked in source order, so a source that is itself a copy has inherited
        // its count only if it came earlier.
        if (rec.Durations.empty()) return error(at.Line, "the digit count of the copied element is unknown");
    } else if (rec.IsData) {
        // Plain data keeps its digit count in Durations.
        if (!isDecimalCount(rec.Durations.view(), 64))
            return error(at.Line, "digit count " + QuoteSourceText(rec.Durations.view()) + " is not 1 to 64");
    } else if (rec.Durations.empty() || !parsesAsDurations(rec.Durations.view())) {
        return error(at.Line, "durations " + QuoteSourceText(rec.Durations.view()) + " is not a duration list");
    }
    int32_t lo, hi;
    // The range is optional; lo and hi are only used to test its form.
    if (!rec.DigitRange.empty() && !ParseDigitRange(rec.DigitRange.view(), lo, hi))
        error(at.Line, "digit range " + QuoteSourceText(rec.DigitRange.view()) + " is not lo-hi or one digit");
}

void SourceParser::checkSizes(PendingProtocol& p) {
    size_t text = p.Entry.View.SaveToText().size();
    // The estimate counts two bytes, the tree text, the root record and each frame and element
    // record; both the text and the estimate must stay within MaxTreeTextLength.
    size_t blob = 2 + text + TProtocolRootRec::Size + p.Frames.size() * TProtocolFrameRec::Size +
                  p.Elements.size() * TProtocolElementRec::Size;
    if (text > MaxTreeTextLength || blob > MaxTreeTextLength)
        error(p.Line, "protocol " + p.Entry.View.RootRec()->PID.str() + " is too large for a library blob");
}

// Must run once after the last line; otherwise the last protocol is neither validated nor kept.
void SourceParser::finish() { closeProtocol(); }

} // namespace

bool ParseProtocolSource(std::string_view Text, std::string_view FileName, ProtocolSourceEntries& Entries,
                         std::vector<std::string>& Errors) {
    Entries.clear();
    Errors.clear();
    SourceParser parser(FileName, Errors);
    int line = 0;
    SourceTokens toks;
    // Line numbers start at 1 and count every line, blank ones included.
    for (std::string_view l : SplitSourceLines(Text)) {
        ++line;
        std::string err;
        // A line that fails to tokenize is reported and skipped, and parsing goes on, so later
        // errors are reported too.
        if (!TokenizeSourceLine(l, toks, err)) {
            Errors.push_back(std::string(FileName) + ":" + std::to_string(line) + ": " + err);
            continue;
        }
        parser.parseLine(line, toks);
    }
    parser.finish();
    // All or nothing: any error, in any protocol, leaves Entries empty.
    if (!Errors.empty()) return false;
    Entries = std::move(parser.Entries);
    return true;
}

bool LoadProtocolSourceFile(const std::string& Path, ProtocolSourceEntries& Entries,
                            std::vector<std::string>& Errors) {
    Entries.clear();
    Errors.clear();
    // Opened in binary mode so the bytes arrive unchanged; splitting into lines is left to
    // SplitSourceLines.
    std::ifstream in(Path, std::ios::binary);
    if (!in) {
        Errors.push_back(Path + ": cannot be read");
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // The path serves as the file name in every error message.
    return ParseProtocolSource(text.str(), Path, Entries, Errors);
}

} // namespace irt
