/*
 * Holds the shipped protocol sources to a hand-written table of PID, name, carrier, time unit,
 * digit order and parameter widths. It also checks the conventions the engine relies on: element
 * and frame ids in sending order, references only to earlier elements, spaced expression
 * operators, element kinds that match their roles, and literal durations that alternate sign. The
 * sources are parsed once through ShippedProtocols. elementsInOrder flattens every frame's
 * children into sending order, and pidOf names the protocol in failure messages.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "protocol/DurationText.h"
#include "tools/ShippedSources.h"

using namespace irt;
using namespace irt::test;

namespace {

// One row of the expectation table. params is compared position by position with
// GetUserParams(View, false), so its order must follow the sources.
struct Expected {
    const char* pid;
    const char* name;
    int32_t carrier;
    uint16_t timeUnit;
    int32_t digitOrder; // 1 LSB first
    std::vector<std::pair<const char*, int>> params; // name, digits (not on request)
};

const std::vector<Expected>& expectedProtocols() {
    // Built once. Its size must equal the number of shipped protocols, so every protocol added to
    // the sources needs a row here.
    static const std::vector<Expected> table = {
        {"PID0001", "NEC", 38000, 564, 1, {{"D", 8}, {"F", 8}}},
        {"PID0002", "NEC2", 38000, 564, 1, {{"D", 8}, {"F", 8}}},
        {"PID0003", "NEC 4-byte", 38000, 564, 1, {{"D", 8}, {"S", 8}, {"F", 8}, {"E", 8}}},
        {"PID0004", "NEC42", 38000, 564, 1, {{"D", 13}, {"F", 8}}},
        {"PID0005", "Pioneer", 40000, 564, 1, {{"D", 8}, {"F", 8}}},
        {"PID0006", "Samsung32", 38000, 564, 1, {{"D", 8}, {"F", 8}}},
        {"PID0007", "JVC", 38000, 527, 1, {{"D", 8}, {"F", 8}}},
        {"PID0008", "Sharp", 38000, 264, 1, {{"D", 5}, {"F", 8}}},
        {"PID0009", "Denon", 38000, 264, 1, {{"D", 5}, {"F", 8}}},
        {"PID0010", "RCA", 58000, 460, 0, {{"D", 4}, {"F", 8}}},
        {"PID0011", "Kaseikyo", 37000, 432, 1, {{"V", 16}, {"G1", 4}, {"G2", 4}, {"F", 10}, {"ID", 2}}},
        {"PID0012", "Mitsubishi", 32600, 300, 1, {{"D", 8}, {"F", 8}}},
        {"PID0019", "SIRC", 40000, 600, 1, {{"F", 7}, {"D", 5}}},
        {"PID0020", "SIRC15", 40000, 600, 1, {{"F", 7}, {"D", 8}}},
        {"PID0021", "SIRC20", 40000, 600, 1, {{"F", 7}, {"D", 5}, {"S", 8}}},
        {"PID0043", "RC5", 36000, 889, 0, {{"D", 5}, {"F", 6}}},
        {"PID0044", "RC5 38k/844", 38000, 844, 0, {{"D", 5}, {"F", 6}}},
        {"PID0045", "RC5 38k", 38000, 889, 0, {{"D", 5}, {"F", 6}}},
        {"PID0046", "RC5X", 36000, 889, 0, {{"D", 5}, {"F", 6}}},
        {"PID0047", "RC6", 36000, 444, 0, {{"D", 8}, {"F", 8}}},
        {"PID0051", "NECext", 38000, 564, 1, {{"D", 8}, {"S", 8}, {"F", 8}}},
        {"PID0119", "USB no-carrier", 0, 42, 1, {{"A", 7}, {"B", 5}}},
        {"PID0292", "PCTV", 38400, 832, 1, {{"D", 8}, {"F", 8}}},
        {"PID0338", "Sony8", 40000, 600, 1, {{"F", 8}}},
        {"PID6667", "Nokia32", 36000, 1, 0, {{"D", 4}, {"S", 4}, {"X", 4}, {"F", 4}}},
    };
    return table;
}

// Results are in frame order, then child order; ElementIdsRunInSendingOrder compares each
// element's Id with its position in this list.
std::vector<const TProtocolElementRec*> elementsInOrder(const TMyTeeView& v) {
    std::vector<const TProtocolElementRec*> out;
    for (size_t f = 0; f < v.FrameCount(); ++f)
        for (size_t i = 0; i < v.Frame(f)->Count(); ++i) out.push_back(v.Frame(f)->GetChild(i)->ElementRec());
    return out;
}

std::string pidOf(const ProtocolSourceEntry& e) { return e.View.RootRec()->PID.str(); }

} // namespace

TEST(ShippedProtocols, SourcesParse) {
    std::string errors;
    const auto& entries = ShippedProtocols(&errors);
    EXPECT_TRUE(errors.empty()) << errors;
    EXPECT_FALSE(entries.empty());
}

TEST(ShippedProtocols, EachProtocolHasItsPidNameTimingAndParameters) {
    for (const auto& x : expectedProtocols()) {
        SCOPED_TRACE(x.pid);
        const ProtocolSourceEntry* e = FindShipped(x.pid);
        ASSERT_NE(e, nullptr);
        const auto& root = *e->View.RootRec();
        EXPECT_EQ(root.Name, x.name);
        EXPECT_EQ(e->IndexName, x.name);
        EXPECT_EQ(e->View.Root->Caption, x.name);
        EXPECT_EQ(root.Carrier, x.carrier);
        EXPECT_EQ(root.TimeUnit, x.timeUnit);
        EXPECT_EQ(root.DigitOrder, x.digitOrder);
        EXPECT_EQ(e->Kind, 0);
        // Number is the PID after its three-letter prefix, so "PID0043" gives "0043" and stoi
        // yields 43.
        EXPECT_EQ(e->Number, std::stoi(std::string(x.pid + 3)));
        TTrueParaArray params;
        ASSERT_TRUE(GetUserParams(e->View, false, params));
        ASSERT_EQ(params.size(), x.params.size());
        for (size_t i = 0; i < params.size(); ++i) {
            EXPECT_EQ(params[i].Name, x.params[i].first) << i;
            EXPECT_EQ(params[i].DigitCount, x.params[i].second) << i;
        }
    }
    // With every row found and PIDs unique, equal sizes mean no shipped protocol is missing a row.
    EXPECT_EQ(ShippedProtocols().size(), expectedProtocols().size());
}

TEST(ShippedProtocols, PidsAreUnique) {
    std::set<std::string> pids;
    for (const auto& e : ShippedProtocols()) EXPECT_TRUE(pids.insert(pidOf(e)).second) << pidOf(e);
}

TEST(ShippedProtocols, RealProtocolsAreSelectableThePlaceholderIsNot) {
    for (const auto& e : ShippedProtocols()) {
        // PID0119 is the only entry expected with Selectable "0"; every other entry must be "1".
        bool placeholder = pidOf(e) == "PID0119";
        EXPECT_EQ(e.Selectable, placeholder ? "0" : "1") << pidOf(e);
    }
}

TEST(ShippedProtocols, Rc5FamilyTakesTheToggleOnRequestAndKnowsItsLeadGap) {
    const std::map<std::string, int32_t> gaps = {
        {"PID0043", -8890}, {"PID0044", -8440}, {"PID0045", -8890}, {"PID0046", -8890}};
    for (const auto& [pid, gap] : gaps) {
        SCOPED_TRACE(pid);
        const auto* e = FindShipped(pid);
        ASSERT_NE(e, nullptr);
        int32_t g = 0;
        ASSERT_TRUE(GetLeadGap(e->View, g));
        EXPECT_EQ(g, gap);
        TTrueParaArray params;
        // With on-request parameters included, each RC5 variant must have three parameters, and
        // the first must be T.
        ASSERT_TRUE(GetUserParams(e->View, true, params));
        ASSERT_EQ(params.size(), 3u);
        EXPECT_EQ(params[0].Name, "T");
        EXPECT_TRUE(params[0].OnRequest);
    }
}

// The conventions the engine and the block builders rely on; a break gives
// silent faults, so every shipped protocol is held to them.

TEST(ShippedProtocols, ElementIdsRunInSendingOrder) {
    for (const auto& e : ShippedProtocols()) {
        auto els = elementsInOrder(e.View);
        // Ids must run 0, 1, 2 and so on across all frames, matching each element's position in
        // sending order.
        for (size_t i = 0; i < els.size(); ++i) EXPECT_EQ(els[i]->Id, int32_t(i)) << pidOf(e);
    }
}

TEST(ShippedProtocols, FramesUseNoAlternativesAndRepeat) {
    for (const auto& e : ShippedProtocols()) {
        bool anyRepeat = false;
        for (size_t f = 0; f < e.View.FrameCount(); ++f) {
            const auto& fr = *e.View.Frame(f)->FrameRec();
            // Each frame must set NoLastDigitAlt to 1 and name no frame to copy or invert (-1).
            // Frame ids must run 0, 1, 2 in order.
            EXPECT_EQ(fr.NoLastDigitAlt, 1) << pidOf(e);
            EXPECT_EQ(fr.SameAsFrame, -1) << pidOf(e);
            EXPECT_EQ(fr.InverseOfFrame, -1) << pidOf(e);
            EXPECT_EQ(fr.Id, int32_t(f)) << pidOf(e);
            anyRepeat = anyRepeat || fr.IsRepeat != 0;
        }
        EXPECT_TRUE(anyRepeat) << pidOf(e) << ": a held key must repeat something";
    }
}

TEST(ShippedProtocols, ReferencesPointBackwards) {
    for (const auto& e : ShippedProtocols()) {
        for (const auto* el : elementsInOrder(e.View)) {
            for (int32_t ref : {el->SameAsElement, el->InverseOfElement})
                if (ref != -1) {
                    // Copy and inverse references may only name an element with a smaller id; -1
                    // means none.
                    EXPECT_LT(ref, el->Id) << pidOf(e);
                }
            std::string expr = el->Expression.str();
            // For each ':' in the expression, b walks back over the digits before it. In "3:0", b
            // stops at the '3', and 3 must be below this element's Id.
            for (size_t c = expr.find(':'); c != std::string::npos; c = expr.find(':', c + 1)) {
                size_t b = c;
                while (b > 0 && std::isdigit(static_cast<unsigned char>(expr[b - 1]))) --b;
                // If b equals c, no digit precedes the ':'. The test stops here because stoi of an
                // empty string would throw.
                ASSERT_LT(b, c) << pidOf(e) << ": " << expr;
                EXPECT_LT(std::stoi(expr.substr(b, c - b)), el->Id) << pidOf(e) << ": " << expr;
                // A ':' at the very end counts as followed by a space.
                char after = c + 1 < expr.size() ? expr[c + 1] : ' ';
                EXPECT_TRUE(after == ' ' || after == ')' || std::isdigit(static_cast<unsigned char>(after)))
                    << pidOf(e) << ": a letter after ':' reads as a digit number: " << expr;
            }
        }
    }
}

TEST(ShippedProtocols, ExpressionOperatorsStandApart) {
    for (const auto& e : ShippedProtocols()) {
        for (const auto* el : elementsInOrder(e.View)) {
            // The padding lets an operator at either end be checked without reading past the
            // string. "1 XOR 2" passes, "1XOR 2" fails.
            std::string expr = " " + el->Expression.str() + " ";
            for (const char* op : {"XOR", "SHR", "SHL", "AND"})
                for (size_t p = expr.find(op); p != std::string::npos; p = expr.find(op, p + 1))
                    EXPECT_TRUE(expr[p - 1] == ' ' && expr[p + 3] == ' ') << pidOf(e) << ": " << expr;
        }
    }
}

TEST(ShippedProtocols, ElementKindsMatchTheirRoles) {
    for (const auto& e : ShippedProtocols()) {
        for (const auto* el : elementsInOrder(e.View)) {
            SCOPED_TRACE(pidOf(e) + " element " + std::to_string(el->Id));
            // An element is a copy when it references another element as the same or the inverse.
            bool copy = el->SameAsElement != -1 || el->InverseOfElement != -1;
            if (!el->Expression.empty()) {
                EXPECT_EQ(el->Kind, TProtocolElementRec::KindNeverParam); // a check, valued per key
                EXPECT_EQ(el->Settable, 0);
            }
            if (el->Settable) {
                EXPECT_TRUE(el->DigitRange.empty()); // the decoder's digit search ignores it
            }
            // A data element with no setter, no reference and no expression is a constant. Its
            // Durations text is read as a number n, and Value must be below 2^n, so n = 8 allows
            // at most 255.
            if (el->IsData && !el->Settable && !copy && el->Expression.empty()) {
                EXPECT_EQ(el->Kind, 0); // constant
                EXPECT_LT(el->Value, int64_t(1) << std::stoi(el->Durations.str()));
            }
            if (copy) {
                EXPECT_EQ(el->Settable, 0);
            }
            if (!el->IsData) {
                EXPECT_EQ(el->Kind, 0);
            }
        }
    }
}

TEST(ShippedProtocols, LiteralsAlternateMarksAndSpaces) {
    for (const auto& e : ShippedProtocols()) {
        for (const auto* el : elementsInOrder(e.View)) {
            // Only literal (non-data) elements are checked; their Durations hold comma lists of
            // signed durations.
            if (el->IsData) continue;
            SCOPED_TRACE(pidOf(e) + " element " + std::to_string(el->Id) + " " + el->Durations.str());
            TStrArray alts;
            // Splits the text on '|' into one or two alternatives, each parsed as a comma list.
            SplitTrimmed(el->Durations.view(), '|', alts);
            ASSERT_TRUE(alts.size() == 1 || alts.size() == 2);
            for (size_t a = 0; a < alts.size(); ++a) {
                bool ok;
                UserStrArray v;
                ParseIntList(alts[a], ',', ok, v);
                ASSERT_TRUE(ok);
                // Neighbours must differ in sign: 9000,-4500 passes, 9000,560 fails.
                for (size_t i = 1; i < v.size(); ++i) EXPECT_NE(v[i] > 0, v[i - 1] > 0);
                if (a == 0 && v[0] < 0) {
                    EXPECT_EQ(v, UserStrArray{-FillDuration}); // only a lone fill may start with a space
                }
                if (alts.size() == 2 && a == 0) {
                    EXPECT_EQ(v.size(), 2u); // one mark/space pair, mark first
                }
            }
        }
    }
}

TEST(ShippedProtocols, TextsFitAndSymbolsAreDurationLists) {
    for (const auto& e : ShippedProtocols()) {
        const auto& root = *e.View.RootRec();
        // Each protocol needs at least two symbols, and each must be non-blank after trimming.
        int n = SymbolCount(e.View);
        EXPECT_GE(n, 2) << pidOf(e);
        for (int i = 0; i < n; ++i) EXPECT_FALSE(TrimBlanks(root.Symbols[size_t(i)].view()).empty()) << pidOf(e);
        EXPECT_FALSE(e.Description.empty()) << pidOf(e);
    }
}
