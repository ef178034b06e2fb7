/*
 * Checks that SettableParams turns a parameter list into key params by dropping on-request items
 * and keeping at most eight values.
 */
#include <gtest/gtest.h>

#include "codedata/KeyRecords.h"

using namespace irt;

namespace {

TTrueParaArray params(std::initializer_list<std::pair<int64_t, bool>> values) {
    TTrueParaArray out;
    for (const auto& [value, onRequest] : values) {
        TTrueParaItem p;
        p.Value = value;
        p.OnRequest = onRequest;
        out.push_back(p);
    }
    return out;
}

TEST(KeyRecords, SettableParamsSkipOnRequestAndStopAtKeyCapacity) {
    struct Case {
        TTrueParaArray In;
        TKeyParams Want;
    } cases[] = {
        {{}, {}},
        {params({{5, false}, {9, true}, {7, false}}), {5, 7}},
        {params({{1, true}, {2, true}}), {}},
        {params({{1, false}, {2, false}, {3, false}, {4, false}, {5, false}, {6, false}, {7, true}, {8, false},
                 {9, false}, {10, false}}),
         {1, 2, 3, 4, 5, 6, 8, 9}},
    };
    // In the last case nine values are settable, so only the first eight are kept and 10 is
    // dropped.
    for (const Case& c : cases) EXPECT_EQ(SettableParams(c.In), c.Want);
}

} // namespace
