/*
 * Builds, copies, saves and inspects the three-level protocol tree of a root, its frames and their
 * elements. Trees come either from indented caption text, which gives nodes without records, or
 * from AddFrame and AddElement, which attach the frame and element records. Nodes own their
 * children through unique_ptr and hold a raw Parent pointer, so copying rebuilds the whole tree
 * and points each Parent at the new nodes. The free functions take the tree as it is now:
 * BuildFrameOrder sets the sending order with repeat groups, GetUserParams picks the settable data
 * elements, and the symbol helpers read the root record's symbol strings as integer lists scaled
 * by TimeUnit.
 */
#include "protocol/ProtocolTree.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "protocol/DurationText.h"
#include "protocol/PartNames.h"

namespace irt {

namespace {

// Declared ahead because the copy constructor and copy assignment below need it.
std::unique_ptr<TMyTeeMode> cloneNode(const TMyTeeMode& src, TMyTeeMode* parent);

} // namespace

TMyTeeView::TMyTeeView() : Root(std::make_unique<TMyTeeMode>()) {}

// A deep copy: every node is new, and the copied root has no parent.
TMyTeeView::TMyTeeView(const TMyTeeView& other) : Root(cloneNode(*other.Root, nullptr)) {}

TMyTeeView& TMyTeeView::operator=(const TMyTeeView& other) {
    // Pointers into the old tree stop being valid once Root is replaced.
    if (this != &other) Root = cloneNode(*other.Root, nullptr);
    return *this;
}

// Only the frames go, so the root's Caption and Data stay.
void TMyTeeView::Clear() { Root->Items.clear(); }

TMyTeeMode* TMyTeeView::AddNode(TMyTeeMode* Parent, std::string_view Caption) {
    if (!Parent) return nullptr; // the root is the tree's only parentless node
    auto node = std::make_unique<TMyTeeMode>();
    node->Caption = std::string(Caption);
    // The child is held by unique_ptr in the vector, so the returned pointer stays valid when more
    // siblings are added.
    node->Level = uint8_t(Parent->Level + 1);
    node->Parent = Parent;
    Parent->Items.push_back(std::move(node));
    return Parent->Items.back().get();
}

TMyTeeMode* TMyTeeView::AddFrame(const TProtocolFrameRec& rec, std::string_view caption) {
    // An empty caption falls back to the record's Name, and frames always hang under the root.
    TMyTeeMode* n = AddNode(Root.get(), caption.empty() ? rec.Name.view() : caption);
    n->SetData(rec);
    return n;
}

TMyTeeMode* TMyTeeView::AddElement(TMyTeeMode* frame, const TProtocolElementRec& rec, std::string_view caption) {
    // frame must be a node of this tree, normally one returned by AddFrame.
    TMyTeeMode* n = AddNode(frame, caption.empty() ? rec.Name.view() : caption);
    n->SetData(rec);
    return n;
}

// Replaces the frames with nodes that carry captions only and no records. CRLF counts as one line
// break, and a lone CR or LF counts as one too. Depth is the count of leading tabs or spaces: 0
// sets the root caption, 1 adds a frame, 2 adds an element to the latest frame, and deeper lines
// are dropped. Example: "P\r\n\tF\r\n\t\tE" gives root P, frame F and element E.
void TMyTeeView::LoadFromText(std::string_view Text) {
    Clear();
    TMyTeeMode* lastFrame = nullptr;
    size_t pos = 0;
    while (pos < Text.size()) {
        size_t end = Text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = Text.size();
        std::string_view line = Text.substr(pos, end - pos);
        pos = end;
        if (pos < Text.size()) pos += (Text[pos] == '\r' && pos + 1 < Text.size() && Text[pos + 1] == '\n') ? 2 : 1;

        size_t indent = 0;
        while (indent < line.size() && (line[indent] == '\t' || line[indent] == ' ')) ++indent;
        std::string_view caption = line.substr(indent);
        if (indent == 0) {
            Root->Caption = std::string(caption);
        } else if (indent == 1) {
            lastFrame = AddNode(Root.get(), caption);
        } else if (indent == 2) {
            // An element line before any frame stops the load and keeps what was built so far.
            if (!lastFrame) return;
            AddNode(lastFrame, caption);
        }
    }
}

// Writes the form that LoadFromText reads, with tabs and CRLF. Only captions are written, so
// records and nodes below elements are lost on a round trip.
std::string TMyTeeView::SaveToText() const {
    std::string out = Root->Caption + "\r\n";
    for (const auto& f : Root->Items) {
        out += "\t" + f->Caption + "\r\n";
        for (const auto& e : f->Items) out += "\t\t" + e->Caption + "\r\n";
    }
    return out;
}

namespace {

std::unique_ptr<TMyTeeMode> cloneNode(const TMyTeeMode& src, TMyTeeMode* parent) {
    auto n = std::make_unique<TMyTeeMode>();
    n->Level = src.Level;
    n->Caption = src.Caption;
    // Data is a variant of value records, so the clone holds its own copies.
    n->Data = src.Data;
    n->Parent = parent;
    for (size_t i = 0; i < src.Count(); ++i) {
        auto child = cloneNode(*src.GetChild(i), n.get());
        n->AddChildForClone(std::move(child));
    }
    return n;
}

} // namespace

// Counts the root, the frames and their elements. Example: two frames holding 3 and 4 elements
// give 1 + 2 + 7 = 10.
int32_t CountTreeNodes(const TMyTeeView& View) {
    int32_t n = 1;
    for (size_t i = 0; i < View.FrameCount(); ++i) n += 1 + int32_t(View.Frame(i)->Count());
    return n;
}

TMyTeeMode* FindElementNode(int32_t Id, const TMyTeeView& View) {
    if (Id < 0) return nullptr;
    TMyTeeMode* found = nullptr;
    for (size_t f = 0; f < View.FrameCount(); ++f) {
        TMyTeeMode* frame = View.Frame(f);
        for (size_t e = 0; e < frame->Count(); ++e) {
            const auto* rec = frame->GetChild(e)->ElementRec();
            if (rec && rec->Id == Id) {
                // The break leaves only the element loop, so the search goes on in later frames;
                // within one frame the first match is taken.
                found = frame->GetChild(e);
                break;
            }
        }
    }
    return found;
}

// Returns the first frame whose record has this Id, and unlike elements a negative Id is searched
// too.
TMyTeeMode* FindFrameNode(int32_t Id, const TMyTeeView& View) {
    for (size_t f = 0; f < View.FrameCount(); ++f) {
        const auto* rec = View.Frame(f)->FrameRec();
        if (rec && rec->Id == Id) return View.Frame(f);
    }
    return nullptr;
}

namespace {
bool isRepeatFrame(const TMyTeeMode* f) {
    const auto* rec = f->FrameRec();
    return rec && rec->IsRepeat != 0;
}
} // namespace

// With RepeatCount 0, every frame goes out once in tree order with index 0 and repeat flags are
// ignored. Otherwise ordinary frames carry RepeatCount, and the repeat frames (only the first
// MaxRepeatFrames, the rest dropped) go out RepeatCount times as a group. Example: A, R1, B, R2
// with count 2 gives A, R1, R2, R1, R2, B, and RepeatNotLast is set because of B.
void BuildFrameOrder(const TMyTeeView& View, uint8_t RepeatCount, bool& HasRepeatFrames, bool& RepeatNotLast,
                     TMyTreeViewList& Order) {
    Order.clear();
    HasRepeatFrames = false;
    RepeatNotLast = false;
    size_t n = View.FrameCount();
    if (RepeatCount == 0) {
        for (size_t i = 0; i < n; ++i) Order.push_back({View.Frame(i), 0});
        return;
    }
    std::vector<TMyTeeMode*> repeats;
    for (size_t i = 0; i < n; ++i)
        if (isRepeatFrame(View.Frame(i)) && repeats.size() < MaxRepeatFrames) repeats.push_back(View.Frame(i));
    HasRepeatFrames = !repeats.empty();
    // The repeat group goes out where its first frame stands, so a frame follows the
    // group in the sent order when any ordinary frame stands after that first one.
    for (size_t i = n; HasRepeatFrames && i-- > 0 && View.Frame(i) != repeats.front();)
        if (!isRepeatFrame(View.Frame(i))) RepeatNotLast = true;
    bool groupSent = false;
    for (size_t i = 0; i < n; ++i) {
        TMyTeeMode* f = View.Frame(i);
        if (!isRepeatFrame(f)) {
            Order.push_back({f, RepeatCount});
        } else if (!groupSent) {
            groupSent = true;
            for (uint8_t pass = 0; pass < RepeatCount; ++pass)
                for (TMyTeeMode* r : repeats) Order.push_back({r, pass});
        }
    }
}

// Copies and inverses of other elements are excluded because their values follow the element they
// mirror.
bool IsUserParamElement(const TProtocolElementRec& e, bool IncludeOnRequest) {
    return e.IsData != 0 && e.SameAsElement == -1 && e.InverseOfElement == -1 &&
           e.Kind != TProtocolElementRec::KindNeverParam && e.Settable != 0 &&
           (e.Kind != TProtocolElementRec::KindOnRequest || IncludeOnRequest);
}

// Parameters come in frame order, then element order. ElementId keeps only the low byte of Id, and
// Value stays 0.
bool GetUserParams(const TMyTeeView& View, bool IncludeOnRequest, TTrueParaArray& Params) {
    Params.clear();
    for (size_t f = 0; f < View.FrameCount(); ++f) {
        TMyTeeMode* frame = View.Frame(f);
        for (size_t i = 0; i < frame->Count(); ++i) {
            const auto* e = frame->GetChild(i)->ElementRec();
            if (!e || !IsUserParamElement(*e, IncludeOnRequest)) continue;
            int32_t digits;
            if (!ParseDigitCount(e->Durations.view(), digits)) {
                Params.clear();
                return false;
            }
            TTrueParaItem item;
            item.ElementId = uint8_t(e->Id & 0xFF);
            item.Name = TranslatePartName(e->Name.view()).substr(0, 12);
            item.DigitCount = uint8_t(digits);
            item.OnRequest = e->Kind == TProtocolElementRec::KindOnRequest;
            Params.push_back(std::move(item));
        }
    }
    return true;
}

// Leaves out on-request parameters, and gives 0 when any digit count fails to parse.
int32_t UserParamCount(const TMyTeeView& View) {
    TTrueParaArray p;
    GetUserParams(View, false, p);
    return int32_t(p.size());
}

namespace {

// Parsed symbol strings from symbol 0 up to the first empty one; a string that
// does not parse is an empty list with ok false.
struct ParsedSymbol {
    bool ok;
    UserStrArray values;
};

// Stops at the first blank symbol, whereas SymbolCount counts every non-blank one. With symbols 0,
// 1 and 3 set, this yields two entries and SymbolCount gives 3.
std::vector<ParsedSymbol> leadingSymbols(const TMyTeeView& View) {
    std::vector<ParsedSymbol> out;
    const auto* root = View.RootRec();
    if (!root) return out;
    for (const auto& s : root->Symbols) {
        std::string t = TrimBlanks(s.view());
        if (t.empty()) break;
        ParsedSymbol p{};
        ParseIntList(t, ',', p.ok, p.values);
        out.push_back(std::move(p));
    }
    return out;
}

} // namespace

int32_t SymbolCount(const TMyTeeView& View) {
    const auto* root = View.RootRec();
    if (!root) return 0;
    int32_t n = 0;
    for (const auto& s : root->Symbols)
        if (!TrimBlanks(s.view()).empty()) ++n;
    return n;
}

// Gives 1 for up to 3 symbols, 2 for exactly 4 symbols, 4 for 5 to 16.
int32_t BitsPerSymbol(const TMyTeeView& View) {
    int32_t n = SymbolCount(View);
    if (n == 3) n = 2;
    if (n == 4) return 2;
    if (n >= 5 && n <= 16) return 4;
    return 1;
}

// Every leading symbol must parse, have as many values as symbol 0 and start with a mark. There
// must also be exactly one frame, or two frames that are both repeat frames.
bool IsSimpleProtocol(const TMyTeeView& View) {
    auto syms = leadingSymbols(View);
    for (const auto& s : syms) {
        if (!s.ok || s.values.size() != syms[0].values.size() || s.values[0] < 0) return false;
    }
    size_t n = View.FrameCount();
    if (n == 1) return true;
    return n == 2 && isRepeatFrame(View.Frame(0)) && isRepeatFrame(View.Frame(1));
}

// The first leading symbol that starts with a space sets the gap, and only when the first element
// of the first frame is a data element. Example: -2 with TimeUnit 560 gives -11200 tenths of a
// microsecond.
bool GetLeadGap(const TMyTeeView& View, int32_t& Gap) {
    if (View.FrameCount() == 0 || View.Frame(0)->Count() == 0) return false;
    const auto* first = View.Frame(0)->GetChild(0)->ElementRec();
    if (!first || first->IsData == 0) return false;
    for (const auto& s : leadingSymbols(View)) {
        if (s.ok && s.values[0] < 0) {
            Gap = static_cast<int32_t>(int64_t(s.values[0]) * View.RootRec()->TimeUnit * 10);
            return true;
        }
    }
    return false;
}

bool HasSingleValueSymbol(const TMyTeeView& View) {
    for (const auto& s : leadingSymbols(View))
        if (s.ok && s.values.size() == 1) return true;
    return false;
}

bool SymbolDurations(const TMyTeeView& View, std::vector<int32_t>& Durations) {
    Durations.clear();
    const auto* root = View.RootRec();
    if (!root) return false;
    const int64_t unit = int64_t(root->TimeUnit) * 10;
    for (const auto& s : leadingSymbols(View)) {
        if (!s.ok) return false;
        for (int32_t v : s.values) {
            const int64_t d = int64_t(v) * unit;
            // Zero values and products outside the int32 range are skipped rather than clamped.
            if (d == 0 || d > INT32_MAX || d < -INT32_MAX) continue;
            // Duplicates are kept once, in the order first seen. Example: TimeUnit 560 with "1,-3"
            // gives 5600 and -16800.
            if (std::find(Durations.begin(), Durations.end(), int32_t(d)) == Durations.end())
                Durations.push_back(int32_t(d));
        }
    }
    return true;
}

bool ShortestSymbolDurations(const TMyTeeView& View, int32_t& Mark, int32_t& Space) {
    std::vector<int32_t> durations;
    if (!SymbolDurations(View, durations)) return false;
    int32_t mark = 0, space = 0;
    for (int32_t d : durations) {
        // Positive durations go to the mark and the others to the space, compared by magnitude.
        int32_t& shortest = d > 0 ? mark : space;
        if (shortest == 0 || std::abs(d) < shortest) shortest = std::abs(d);
    }
    if (mark == 0 || space == 0) return false;
    Mark = mark;
    Space = space;
    return true;
}

// Also true when there are no symbols or none of them parse.
bool SymbolsStartWithMark(const TMyTeeView& View) {
    for (const auto& s : leadingSymbols(View))
        if (s.ok && s.values[0] < 0) return false;
    return true;
}

} // namespace irt
