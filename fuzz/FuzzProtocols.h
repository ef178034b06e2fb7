#pragma once
// Protocol work shared by the fuzz targets: a library of sample protocols, and
// encoding a protocol with values taken from the input.

#include "FuzzSupport.h"
#include "protocol/ProtocolLibrary.h"
#include "support/SampleProtocols.h"

namespace irt::fuzz {

template <class Build>
TProtocolEntry SampleEntry(Build build) {
    TProtocolEntry e;
    build(*e.View);
    DeriveEntryFacts(e);
    return e;
}

// A small library of everyday protocols, built once.
inline TMyClientGsList& SampleLibrary() {
    static TMyClientGsList lib = [] {
        using namespace irt::test;
        TMyClientGsList l;
        l.Append(SampleEntry([](TMyTeeView& v) { buildNec(v); }));
        l.Append(SampleEntry([](TMyTeeView& v) { buildNec2(v); }));
        l.Append(SampleEntry([](TMyTeeView& v) { buildSirc(v); }));
        l.Append(SampleEntry([](TMyTeeView& v) { buildRc5(v); }));
        l.Append(SampleEntry([](TMyTeeView& v) { buildRc6(v); }));
        l.Append(SampleEntry([](TMyTeeView& v) { buildKaseikyo(v); }));
        l.Append(SampleEntry([](TMyTeeView& v) { buildJvc(v); }));
        l.Append(SampleEntry([](TMyTeeView& v) { buildSharp(v); }));
        l.Append(SampleEntry([](TMyTeeView& v) { buildRca(v); }));
        l.Append(SampleEntry([](TMyTeeView& v) { buildPctv(v, 0); }));
        l.Append(SampleEntry([](TMyTeeView& v) { buildSpaceSymbols(v, 4); }));
        l.Append(SampleEntry([](TMyTeeView& v) { buildHex16(v); }));
        return l;
    }();
    return lib;
}

// A pulse list from the rest of the input: 32-bit durations, tenths of a microsecond.
inline UserStrArray TakeWave(FuzzInput& In, size_t MaxCount = 600) {
    UserStrArray wave;
    while (In.Left() > 0 && wave.size() < MaxCount) wave.push_back(In.I32());
    return wave;
}

// Encodes View on Decoder with settings and values from the input (a value count,
// the on-request flag, the repeat count, the values); the output stays in Decoder.
inline TIRDecoding::EncodeResult EncodeWithInput(TIRDecoding& Decoder, TMyTeeView& View, FuzzInput& In) {
    const size_t count = size_t(In.Small(0, 8));
    const bool onRequest = In.Bool();
    Decoder.RepeatCount = uint8_t(In.Small(0, 4));
    TInt64Arr values;
    for (size_t i = 0; i < count; ++i) values.push_back(In.I64());
    Decoder.SetProtocol(&View);
    Decoder.SetParams(values, onRequest);
    return Decoder.Encode();
}

} // namespace irt::fuzz
