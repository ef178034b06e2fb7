/*
 * Checks the fixed binary layouts of the share service's records and the text forms of its
 * answers. Account replies are read at several lengths, the two upload headers are built and read
 * back at set byte offsets, and the reply header makes a round trip. The hex, exact-reply and
 * percent-encoding helpers are tried on edge inputs. Every test builds its input in memory and
 * calls the record functions directly, with no server.
 */
#include <gtest/gtest.h>

#include "online/HttpClient.h"
#include "online/ShareDatabase.h"
#include "online/ShareRecords.h"
#include "online/TextRules.h"
#include "online/WebServiceSoap.h"

using namespace irt;

namespace {

// Writes a full account reply record, then sets its length to size, so the same record can be
// offered short, exact or with room after it; the message is always "why" and the id defaults to
// 0.
Bytes accountReply(uint8_t accepted, int32_t score, int32_t a, int32_t b, int32_t c, size_t size, uint32_t id = 0) {
    TShareAccountReply r;
    r.Accepted = accepted;
    r.Score = score;
    r.CountA = a;
    r.CountB = b;
    r.CountC = c;
    r.Message = "why";
    r.UserId = id;
    Bytes out = WriteShareAccountReply(r);
    out.resize(size);
    return out;
}

} // namespace

TEST(ShareRecords, AccountReplies) {
    struct Case {
        const char* what;
        Bytes reply;
        TAccountReplyKind kind;
        uint32_t id;
    };
    // A reply under 156 bytes or with a negative count is unusable, and 160 bytes is enough to
    // carry the id. With counts 1 and 1, 167 bytes is unusable while 168 is accepted with id 0, so
    // the entries must fit before the id is read.
    const Case cases[] = {
        {"156 bytes, no counts: id 0", accountReply(1, 5, 0, 0, 0, 156, 42), TAccountReplyKind::Accepted, 0},
        {"160 bytes carry the id", accountReply(1, 5, 0, 0, 0, 160, 42), TAccountReplyKind::Accepted, 42},
        {"155 bytes", accountReply(1, 5, 0, 0, 0, 155, 42), TAccountReplyKind::Unusable, 0},
        {"counts promise more", accountReply(1, 5, 1, 1, 0, 156 + 11, 42), TAccountReplyKind::Unusable, 0},
        {"counts met, no id room", accountReply(1, 5, 1, 1, 0, 156 + 12, 42), TAccountReplyKind::Accepted, 0},
        {"counts met with id", accountReply(1, 5, 1, 1, 1, 156 + 24, 42), TAccountReplyKind::Accepted, 42},
        {"negative count", accountReply(1, 5, -1, 0, 0, 160, 42), TAccountReplyKind::Unusable, 0},
        {"refused", accountReply(0, 5, 0, 0, 0, 156), TAccountReplyKind::Refused, 0},
    };
    for (const Case& c : cases) {
        TShareAccountReply r;
        EXPECT_EQ(ReadShareAccountReply(c.reply, r), c.kind) << c.what;
        EXPECT_EQ(r.UserId, c.id) << c.what;
    }
    // The id follows the record; the entries come after it.
    TShareAccountReply r;
    ASSERT_EQ(ReadShareAccountReply(accountReply(1, 9, 0, 0, 0, 160, 77), r), TAccountReplyKind::Accepted);
    EXPECT_EQ(r.Score, 9);
    EXPECT_EQ(r.UserId, 77u);
    // A message length byte beyond its field is cut to the field.
    Bytes bad = accountReply(0, 0, 0, 0, 0, 156);
    // Byte 24 is the message length byte; 250 runs past its field, so the reader keeps 131
    // characters rather than reading beyond it.
    bad[24] = 250;
    ASSERT_EQ(ReadShareAccountReply(bad, r), TAccountReplyKind::Refused);
    EXPECT_EQ(r.Message.size(), 131u);
}

TEST(ShareRecords, UploadHeadersHaveTheirLayouts) {
    TShareUploadHeader h;
    h.AccountName = "alice";
    h.AccountPassword = std::string(40, 'p'); // cut to 31
    h.DeviceType = "TVTVTVTV";                 // cut to 6
    h.Brand = "Sony";
    h.Model = "RM-1";
    h.KeyCount = 0x34;
    h.ExtraText = "0";
    h.GuestType = 0x01020304;
    Bytes file = {1, 2, 3};
    Bytes a = BuildShareAUpload(h, file);
    Bytes b = BuildShareBUpload(h, file);
    ASSERT_EQ(a.size(), 443u);
    ASSERT_EQ(b.size(), 438u);
    // Byte 0 is 1 when there is an account name (0 when it is empty, as the last check shows).
    // After it, each string is a length byte and its field: the name at 1, the password at 33 cut
    // to 31, the device type at 65 cut to 6, the brand at 72 and the model at 105. KeyCount
    // follows at 170, low byte first.
    for (const Bytes* body : {&a, &b}) {
        EXPECT_EQ((*body)[0], 1);
        EXPECT_EQ((*body)[1], 5);
        EXPECT_EQ((*body)[33], 31);
        EXPECT_EQ((*body)[65], 6);
        EXPECT_EQ((*body)[72], 4);
        EXPECT_EQ((*body)[105], 4);
        EXPECT_EQ((*body)[170], 0x34);
        EXPECT_EQ((*body)[171], 0);
    }
    // Bytes 427 and 428 hold each body's own total length, low byte first. A then stores ExtraText
    // as a length byte and its text; B stores GuestType low byte first, 04 at 431 up to 01 at 434.
    EXPECT_EQ(a[427] | a[428] << 8, 443);
    EXPECT_EQ(a[431], 1);
    EXPECT_EQ(a[432], '0');
    EXPECT_EQ(b[427] | b[428] << 8, 438);
    EXPECT_EQ(b[431], 4);
    EXPECT_EQ(b[434], 1);
    auto back = ReadShareBUpload(b);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GuestType, 0x01020304u);
    EXPECT_EQ(back->DeviceType, "TVTVTV");
    // An A body cut to 439 of its 443 bytes is refused.
    EXPECT_FALSE(ReadShareAUpload(Bytes(a.begin(), a.begin() + 439)));
    h.AccountName.clear();
    EXPECT_EQ(BuildShareAUpload(h, file)[0], 0);
}

TEST(ShareRecords, ReplyHeaderRoundTrip) {
    TShareReplyHeader h;
    h.PayloadLength = 3;
    h.CountOrScore = -4;
    h.TotalLength = 296;
    h.Success = 1;
    h.Message = "1707101";
    Bytes out;
    ByteWriter w(out);
    WriteShareReplyHeader(w, h);
    ASSERT_EQ(out.size(), 293u);
    // Byte 24 holds the payload length, 32 and 33 the total length low byte first, 36 the success
    // flag and 37 the message length.
    EXPECT_EQ(out[24], 3);
    EXPECT_EQ(out[32] | out[33] << 8, 296);
    EXPECT_EQ(out[36], 1);
    EXPECT_EQ(out[37], 7);
    auto back = ReadShareReplyHeader(out.data(), out.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->CountOrScore, -4);
    EXPECT_EQ(back->Message, "1707101");
    // One byte short of the 293-byte header is refused.
    EXPECT_FALSE(ReadShareReplyHeader(out.data(), 292));
}

TEST(ShareRecords, HexText) {
    // Each byte becomes two upper-case hex digits, control and high bytes included; decoding
    // refuses an odd length or any character that is not a hex digit.
    EXPECT_EQ(HexEncodeText("user=a&pswd=\x05z"), "757365723D6126707377643D057A");
    std::string query = "user=\x01\xff";
    EXPECT_EQ(HexEncodeText(query).size(), 2 * query.size());
    EXPECT_EQ(HexEncodeText("\x0f\xab"), "0FAB");
    EXPECT_EQ(HexDecodeText("0FAB"), std::string("\x0f\xab"));
    EXPECT_FALSE(HexDecodeText("0FA"));
    EXPECT_FALSE(HexDecodeText("0G"));
}

TEST(ShareRecords, RepliesAreJudgedByTheirExactForms) {
    struct Case {
        const char* reply;
        bool ok;
        std::optional<int32_t> score;
    };
    // A reply succeeds only when it starts exactly with "ok:"; a score is set only when an integer
    // follows, so "ok:" and "ok:x" succeed with none.
    const Case uploads[] = {
        {"ok:17", true, 17}, {"ok:", true, std::nullopt}, {"ok:x", true, std::nullopt},
        {"not ok: refused", false, std::nullopt}, {" ok:3", false, std::nullopt}, {"ok", false, std::nullopt},
    };
    for (const Case& c : uploads) {
        std::optional<int32_t> score;
        EXPECT_EQ(IsShareOkReply(c.reply, score), c.ok) << c.reply;
        EXPECT_EQ(score, c.score) << c.reply;
    }
    // Here the reply must be "ok" with nothing after it but white space, and IsClearance judges
    // each answer the same way.
    const std::pair<const char*, bool> exact[] = {
        {"ok", true}, {"ok\r\n", true}, {"ok \n", true}, {"token expired", false}, {"not ok", false}, {"okay", false},
        {"", false},
    };
    for (const auto& [reply, ok] : exact) {
        EXPECT_EQ(IsExactOk(reply), ok) << reply;
        EXPECT_EQ(IsClearance(reply), ok) << reply;
    }
}

TEST(ShareRecords, QueryValuesArePercentEncoded) {
    // Letters, digits and - _ . ~ pass unchanged; every other byte, including the query's own & =
    // # and high bytes, becomes % and two upper-case hex digits.
    EXPECT_EQ(PercentEncode("a-Z_0.~"), "a-Z_0.~");
    EXPECT_EQ(PercentEncode("p&aid=1#x %+/"), "p%26aid%3D1%23x%20%25%2B%2F");
    EXPECT_EQ(PercentEncode("\xb0\xa1"), "%B0%A1");
}
