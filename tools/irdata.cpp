// The data tool: writes the shipped data files from their readable sources, and
// encodes or identifies signals with a library file from the command line.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "protocol/ProtocolLibrary.h"

using namespace irt;

namespace {

int usage() {
    std::cerr << "usage:\n"
                 "  irdata encode <library> <PID> [value ...]   print the pulse list (microseconds)\n";
    return 2;
}

bool parseValue(const std::string& s, int64_t& v) {
    char* end = nullptr;
    errno = 0;
    v = static_cast<int64_t>(std::strtoull(s.c_str(), &end, 0));
    return errno == 0 && end && *end == '\0' && !s.empty();
}

int encodeVerb(const std::vector<std::string>& args) {
    if (args.size() < 2) return usage();
    TMyClientGsList lib;
    if (int16_t rc = LoadProtocolLibrary(args[0], lib); rc != LibOk) {
        std::cerr << "cannot load " << args[0] << ": result " << rc << "\n";
        return 1;
    }
    int32_t index = FindProtocolIndexIn(lib, args[1]);
    if (index < 0) {
        std::cerr << "no protocol " << args[1] << "\n";
        return 1;
    }
    TInt64Arr values;
    for (size_t i = 2; i < args.size(); ++i) {
        int64_t v;
        if (!parseValue(args[i], v)) {
            std::cerr << "not a value: " << args[i] << "\n";
            return 2;
        }
        values.push_back(v);
    }
    TIRDecoding& d = GlobalDecoder();
    d.SetProtocol(lib[size_t(index)].View.get());
    d.SetParams(values, values.size() > size_t(UserParamCount(*lib[size_t(index)].View)));
    d.RepeatCount = 1;
    if (d.Encode() != TIRDecoding::EncodeResult::Ok) {
        std::cerr << "the protocol does not encode these values\n";
        return 1;
    }
    std::cout << lib[size_t(index)].View->RootRec()->Carrier;
    for (int32_t i = 0; i < d.PulseCount; ++i) std::cout << ' ' << d.Pulses[size_t(i)] / 10;
    std::cout << '\n';
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string verb = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    if (verb == "encode") return encodeVerb(args);
    return usage();
}
