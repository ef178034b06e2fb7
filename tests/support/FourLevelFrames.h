#pragma once
// A four-level code like Nokia32's (tenths of a microsecond): a 417 us
// leader, then a 167 us mark before each space of 278, 444, 611 or 778 us,
// and a stop mark.

#include <initializer_list>

#include "protocol/IrTypes.h"

namespace irt::test {

inline const UserStrArray FourLevelSymbols{1670, -2780, -4440, -6110, -7780};

// The frame whose spaces have Levels (0-3) in turn.
template <class Levels> UserStrArray FourLevelFrame(const Levels& levels) {
    UserStrArray g{4170, -2780};
    for (int l : levels) {
        g.push_back(1670);
        g.push_back(FourLevelSymbols[size_t(l) + 1]);
    }
    g.push_back(1670);
    return g;
}
inline UserStrArray FourLevelFrame(std::initializer_list<int> levels) {
    return FourLevelFrame<std::initializer_list<int>>(levels);
}

} // namespace irt::test
