/*
 * Serves share data over HTTP: two binary upload and download services, a SOAP endpoint with its
 * WSDL, a registration page and update-file downloads. routes installs logging, a pre-routing hook
 * and the handlers on the guarded HTTP server. Handlers authenticate through logIn, which asks the
 * login guard before the store checks the password, and they answer through sendBytes, sendText or
 * sendPacked, where a fault chosen by name can change the reply. Packed lists are cached per store
 * generation, and Stop ends serving and joins the thread that Start began.
 */
#include "server/ShareServer.h"

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <httplib.h>
#include <sodium.h>
#include <zlib.h>

#include "online/ShareFileCtrl.h"
#include "online/ShareRecords.h"
#include "online/SoapEnvelope.h"
#include "online/TeleDownload.h"
#include "online/UpdateList.h"
#include "platform/AsciiCase.h"
#include "platform/AtomicFile.h"
#include "platform/IntText.h"
#include "platform/ZStream.h"
#include "server/GuardedServer.h"
#include "server/ServerPages.h"

namespace irt::server {

namespace {

// Path prefixes of the two binary services; each route is its prefix plus an operation name.
constexpr const char* ServiceA = "/sharesvr/newKVTServer.dll/";
constexpr const char* ServiceB = "/teleShare/otherShare.dll/";
constexpr const char* WrongAccount = "Wrong user name or password";
// The length the short-reply fault cuts replies to.
constexpr size_t ShortLength = 100;
// An update file larger than 256 MiB is answered as not found; files stream in reads of 64 KiB.
constexpr size_t UpdateFileCap = size_t(256) << 20;
constexpr size_t UpdateChunk = size_t(64) << 10;
// What the clients show when the storage failed: nothing was stored or deleted.
constexpr const char* StorageFailed = "The server could not store this now; please try again later";
constexpr const char* DeleteFailed = "The server could not delete this now; please try again later";
// Every password check is taken: nothing was checked or stored.
constexpr const char* Busy = "The server is busy; please try again in a moment";
// Passed to the store so that a long write can stop once its answer can no longer be sent. It is
// asked again afterwards to tell that case apart from a storage failure.
bool stillWanted() { return GuardedServer::AnswerCanBeSent(); }

// The host of a "Host" header or of an origin's "scheme://host[:port]", without the port.
std::string hostOf(std::string text) {
    if (size_t scheme = text.find("://"); scheme != std::string::npos) text.erase(0, scheme + 3);
    if (!text.empty() && text[0] == '[') return ToLowerAscii(text.substr(0, text.find(']') + 1));
    return ToLowerAscii(text.substr(0, text.find(':')));
}

// A form sent by a browser names the page it came from in "Origin": only this
// site's own page may make accounts. A client that sends no Origin (the program,
// older browsers) is taken as before.
bool fromOwnPage(const httplib::Request& req) {
    // An Origin with no scheme, such as "null", or with an empty host never matches, so such a
    // form is refused.
    if (!req.has_header("Origin")) return true;
    std::string origin = req.get_header_value("Origin");
    return origin.find("://") != std::string::npos && !hostOf(origin).empty() &&
           hostOf(origin) == hostOf(req.get_header_value("Host"));
}

// Only addresses starting "127." and exactly "::1" count as loopback.
bool isLoopback(const std::string& address) { return address.rfind("127.", 0) == 0 || address == "::1"; }

// Why a share's code file is refused; empty when it is acceptable.
std::string codeFileRefusal(size_t size) {
    // Zero and anything above MaxShareBytes are refused; the upload handlers pass MaxShareBytes +
    // 1 to get the second text for a body that uploadBody dropped.
    if (size == 0) return "The code file is empty";
    if (size > MaxShareBytes) return "The code file is larger than any code file can be";
    return {};
}

// Rest is filled only by decodeCode, and only when it is given a tail.
struct Credentials {
    std::string User, Password;
    std::string Rest; // what follows the password ("&gtype=...")
};

// "user=U&pswd=P" from the hexadecimal code; names hold no "&", so the password is
// everything after the first "&pswd=" (up to Tail, taken from the end, when given).
std::optional<Credentials> decodeCode(const std::string& hex, const std::string& tail) {
    // With tail "&gtype=", the decoded text "user=bob&pswd=a&b&gtype=3" gives User "bob", Password
    // "a&b" and Rest "3". The last occurrence of the tail is the one cut, so the password may
    // contain it too.
    auto text = HexDecodeText(hex);
    if (!text || text->rfind("user=", 0) != 0) return std::nullopt;
    size_t p = text->find("&pswd=");
    if (p == std::string::npos) return std::nullopt;
    Credentials c;
    c.User = text->substr(5, p - 5);
    c.Password = text->substr(p + 6);
    if (!tail.empty()) {
        size_t t = c.Password.rfind(tail);
        if (t == std::string::npos) return std::nullopt;
        c.Rest = c.Password.substr(t + tail.size());
        c.Password.resize(t);
    }
    return c;
}

// The value must pass TryStrToInt as a 32-bit integer before it is widened, so the result always
// fits in int32_t; a missing or unparseable parameter gives nullopt.
std::optional<int64_t> integerParam(const httplib::Request& req, const char* name) {
    int32_t v = 0;
    if (!req.has_param(name) || !TryStrToInt(req.get_param_value(name), v)) return std::nullopt;
    return v;
}

// The user and password of an "Authorization: Basic" header.
std::optional<Credentials> basicAuth(const httplib::Request& req) {
    std::string h = req.get_header_value("Authorization");
    if (h.rfind("Basic ", 0) != 0) return std::nullopt;
    std::string b64 = h.substr(6);
    // Decoded base64 is never longer than its text, so a buffer of the text's size is enough; it
    // is trimmed to the decoded length below.
    std::string raw(b64.size(), '\0');
    size_t len = 0;
    if (sodium_init() < 0 ||
        sodium_base642bin(reinterpret_cast<unsigned char*>(raw.data()), raw.size(), b64.data(), b64.size(), nullptr,
                          &len, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    raw.resize(len);
    // Split at the first colon, so a password may contain colons but a user name cannot.
    size_t colon = raw.find(':');
    if (colon == std::string::npos) return std::nullopt;
    return Credentials{raw.substr(0, colon), raw.substr(colon + 1), ""};
}

// One zlib stream, as DeflateBytes makes it, from a compressor each worker
// keeps: setting one up per reply costs more than compressing a code file, and
// its large buffers come and go through the system under many clients.
Bytes packReply(const Bytes& content) {
    // Each thread keeps one compressor for its lifetime; deflateEnd runs when the thread ends, and
    // only if setup succeeded.
    struct Packer {
        z_stream z{};
        bool ok = deflateInit(&z, Z_BEST_COMPRESSION) == Z_OK;
        ~Packer() {
            if (ok) deflateEnd(&z);
        }
    };
    thread_local Packer packer;
    // A failed setup, reset or compression on the kept compressor falls back to DeflateBytes.
    if (!packer.ok || deflateReset(&packer.z) != Z_OK) return DeflateBytes(content);
    // deflateBound bounds the output for the whole input, so a single Z_FINISH call is expected to
    // end the stream; the buffer is then trimmed to what was written.
    Bytes out(deflateBound(&packer.z, uLong(content.size())));
    packer.z.next_in = const_cast<Bytef*>(content.data());
    packer.z.avail_in = uInt(content.size());
    packer.z.next_out = out.data();
    packer.z.avail_out = uInt(out.size());
    if (deflate(&packer.z, Z_FINISH) != Z_STREAM_END) return DeflateBytes(content);
    out.resize(out.size() - packer.z.avail_out);
    return out;
}

Bytes replyWithHeader(TShareReplyHeader h, const Bytes& payload) {
    Bytes out;
    ByteWriter w(out);
    // The header is taken by value so its TotalLength can be set here: the header size plus the
    // payload length.
    h.TotalLength = int32_t(TShareReplyHeader::Size + payload.size());
    WriteShareReplyHeader(w, h);
    w.bytes(payload);
    return out;
}

Bytes refusal(const std::string& message) {
    TShareReplyHeader h;
    h.Success = 0;
    h.Message = message;
    return replyWithHeader(h, {});
}

// An upload's body, read here rather than by the HTTP layer (which would take a
// body without a content type as a form, and refuse one over 8 KiB). Bytes past
// Cap are read and dropped, so that the answer still reaches the client;
// nullopt when there were any.
std::optional<Bytes> uploadBody(const httplib::ContentReader& reader, size_t cap) {
    Bytes body;
    bool over = false;
    reader([&](const char* data, size_t size) {
        // Once the cap would be passed, every later chunk is dropped but still read, and returning
        // true keeps the reader draining the body. With a cap of 100, chunks of 60 and 50 keep 60
        // bytes and give nullopt.
        if (over || body.size() + size > cap) over = true;
        else body.insert(body.end(), data, data + size);
        return true;
    });
    if (over) return std::nullopt;
    return body;
}

} // namespace

// An unknown name gives TFault::None, so no fault is injected.
TFault FaultFromName(const std::string& Name) {
    static const std::pair<const char*, TFault> names[] = {
        {"short-reply", TFault::ShortReply},     {"wrong-total-length", TFault::WrongTotalLength},
        {"bad-zlib", TFault::BadZlib},           {"ok-line-break", TFault::OkWithLineBreak},
        {"ok-colon-alone", TFault::OkColonAlone}, {"non-integer-id", TFault::NonIntegerId},
        {"not-found", TFault::NotFound},         {"slow-body", TFault::SlowBody},
        {"soap-fault", TFault::SoapFault},       {"slow-start", TFault::SlowStart},
        {"cut-updates", TFault::CutUpdates},
    };
    for (const auto& [name, fault] : names)
        if (Name == name) return fault;
    return TFault::None;
}

ShareServer::ShareServer(TServerOptions Options)
    : options_(std::move(Options)), log_(options_.LogFile), guard_(options_.Throttle) {
    // Accounts and their hashes live here: private to the server's user.
    namespace fs = std::filesystem;
    // Both folder paths end in a slash, because file names are appended to updateFolder_ directly.
    updateFolder_ = options_.UpdateFolder.empty() ? options_.DataFolder + "/update/" : options_.UpdateFolder + "/";
    for (const std::string& folder : {options_.DataFolder, updateFolder_}) {
        // create_directories and permissions throw on failure here, so construction fails instead
        // of serving without its folders.
        fs::create_directories(folder);
        // The operator's own update folder keeps the rights it was given.
        if (folder == options_.DataFolder || options_.UpdateFolder.empty())
            fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    }
    store_ = std::make_unique<ShareStore>(options_.DataFolder + "/shares.db", options_.HashCost, options_.BusyTimeoutMs);
    // Owners stay known across a restart.
    auto now = guardNow();
    auto provenFor = std::chrono::duration_cast<std::chrono::seconds>(LoginGuard::ProvenFor);
    // Each stored address is restored with its age taken off the guard's clock, so it stops
    // counting as proven when it would have without the restart.
    for (const TProven& p : store_->ProvenAddresses(provenFor, wallNow()))
        guard_.RestoreProven(p.Account, p.Address, now - p.Age);
    http_ = std::make_unique<GuardedServer>(options_.Limits);
    routes();
}

ShareServer::~ShareServer() { Stop(); }

int ShareServer::Start(const std::string& Host, int Port) {
    // On a negative result no serving thread is started.
    port_ = http_->Bind(Host, Port);
    if (port_ < 0) return -1;
    thread_ = std::thread([this] { http_->Serve(); });
    return port_;
}

void ShareServer::Stop() {
    // Set before shutdown so the slow-body and slow-start waits stop at once. Joining only a
    // joinable thread lets the destructor call Stop again after an explicit Stop.
    stopping_ = true;
    if (http_) http_->Shutdown();
    if (thread_.joinable()) thread_.join();
}

std::chrono::steady_clock::time_point ShareServer::guardNow() const {
    auto now = LoginGuard::Clock::now();
    // When ClockAhead is set, it moves the guard's steady clock and the wall clock by the same
    // amount.
    return options_.ClockAhead ? now + options_.ClockAhead() : now;
}

std::chrono::system_clock::time_point ShareServer::wallNow() const {
    auto now = std::chrono::system_clock::now();
    return options_.ClockAhead ? now + options_.ClockAhead() : now;
}

std::string ShareServer::clientAddress(const httplib::Request& Req) const {
    // X-Real-IP is used only when BehindProxy is set and the peer is on loopback, so a client that
    // connects directly cannot choose its logged or guarded address.
    if (options_.BehindProxy && isLoopback(Req.remote_addr) && Req.has_header("X-Real-IP"))
        return Req.get_header_value("X-Real-IP");
    return Req.remote_addr;
}

std::string ShareServer::refusalAddress(const TRefusal& R) const {
    // The same rule for requests refused before they were parsed, applied to what the guarded
    // server recorded of the head.
    return options_.BehindProxy && isLoopback(R.Peer) && !R.RealIp.empty() ? R.RealIp : R.Peer;
}

std::optional<TAccount> ShareServer::logIn(const httplib::Request& Req, const std::string& User,
                                           const std::string& Password, std::string& Refusal) {
    std::string address = clientAddress(Req);
    // The lock is checked before any password hash is computed. A wait of 1500 ms is shown as
    // (1500 + 999) / 1000 = 2 seconds, rounded up.
    if (auto wait = guard_.WaitAt(User, address, guardNow()); wait.count() > 0) {
        Refusal = "Too many failed log-ins; please try again in " + std::to_string((wait.count() + 999) / 1000) +
                  " seconds";
        log_.Event(address, "log-in refused while locked: " + User);
        return std::nullopt;
    }
    TCheck checked = store_->Check(User, Password, hashWaitUntil());
    // A check not made for lack of time counts with the guard neither as a success nor as a
    // failure.
    if (checked.Busy) {
        Refusal = Busy;
        log_.Event(address, "log-in not checked (busy): " + User);
        return std::nullopt;
    }
    if (auto account = checked.Account) {
        // The address is stored only when SucceededAt returns true. A storage failure there is
        // logged, but the log-in still succeeds.
        if (guard_.SucceededAt(User, address, guardNow()) &&
            !store_->RememberProven(account->Id, LoginGuard::AddressKey(address), options_.Throttle.ProvenPerAccount,
                                    wallNow()))
            log_.Event(address, "storage error: the log-in's address was not kept");
        return account;
    }
    // Only a wrong name or password gets here; it counts toward the lock and gets the generic
    // refusal text.
    guard_.FailedAt(User, address, guardNow());
    log_.Event(address, "failed log-in: " + User);
    Refusal = WrongAccount;
    return std::nullopt;
}

std::chrono::steady_clock::time_point ShareServer::hashWaitUntil() const {
    // Half the time the request has, so that the hash and the answer fit in the rest.
    auto now = std::chrono::steady_clock::now(), until = now + options_.HashWait;
    auto started = GuardedServer::RequestStarted(), last = GuardedServer::AnswerDeadline();
    // With no answer deadline the hash may wait the full HashWait. Otherwise it must end by the
    // halfway point: a request started at 0 with its deadline at 15 s has a limit of 7.5 s, so a
    // HashWait of 2 s beginning at 1 s stays at 3 s, but one beginning at 7 s is cut to 7.5 s.
    if (last != std::chrono::steady_clock::time_point::max()) until = std::min(until, started + (last - started) / 2);
    return until;
}

std::string ShareServer::abandoned(const httplib::Request& Req, const std::string& What) {
    // The client is told the server is busy, while the log records the real reason.
    log_.Event(clientAddress(Req), What + " not stored: its answer could no longer be sent");
    return Busy;
}

void ShareServer::sendPackedCached(httplib::Response& Res, const std::string& Key, const std::function<Bytes()>& Build) {
    // A fault the tests ask for is made afresh on every answer.
    if (fault_ != TFault::None) return sendPacked(Res, Build());
    sendBytes(Res, cachedPacked(Key, Build), "application/octet-stream");
}

Bytes ShareServer::cachedPacked(const std::string& Key, const std::function<Bytes()>& Build) {
    // An entry is used only while the store's generation equals the one it was built at.
    uint64_t generation = store_->Generation();
    {
        std::lock_guard lock(cacheMutex_);
        auto it = packed_.find(Key);
        if (it != packed_.end() && it->second.first == generation) return *it->second.second;
    }
    // Read the generation before building: a change meanwhile makes the next
    // request build again.
    auto packed = std::make_shared<const Bytes>(packReply(Build()));
    std::lock_guard lock(cacheMutex_);
    // Past 1000 keys the whole cache is cleared, not one entry; service B's keys come from the
    // request's guestType.
    if (packed_.size() > 1000) packed_.clear();
    packed_[Key] = {generation, packed};
    return *packed;
}

uint64_t ShareServer::RequestsTaken() const { return http_->RequestsTaken(); }

std::string ShareServer::HandleRaw(std::string_view Bytes) { return http_->HandleRaw(Bytes); }

void ShareServer::sendBytes(httplib::Response& Res, Bytes Body, const char* Type) {
    if (fault_ != TFault::SlowBody) {
        Res.set_content(std::string(Body.begin(), Body.end()), Type);
        return;
    }
    // The first bytes, then nothing until the client gives up or the server stops.
    auto body = std::make_shared<Bytes>(std::move(Body));
    auto started = std::make_shared<bool>(false);
    // The full length is announced, so the client keeps waiting for bytes that never come.
    Res.set_content_provider(body->size(), Type, [this, body, started](size_t, size_t, httplib::DataSink& sink) {
        if (!*started && body->size() > 1) {
            *started = true;
            // At most four bytes, and never the whole body: a 3-byte body sends two, and a body of
            // one byte or none sends nothing first.
            sink.write(reinterpret_cast<const char*>(body->data()), std::min<size_t>(4, body->size() - 1));
            return true;
        }
        // Then up to 600 pauses of 50 ms, about 30 seconds, ending early when stopping or when the
        // client is gone; returning false ends the answer short.
        for (int i = 0; i < 600 && !stopping_ && sink.is_writable(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return false;
    });
}

void ShareServer::sendText(httplib::Response& Res, const std::string& Text) {
    sendBytes(Res, Bytes(Text.begin(), Text.end()), "text/plain");
}

void ShareServer::sendPacked(httplib::Response& Res, Bytes Content) {
    TFault f = fault_;
    // The faults act on the uncompressed reply: it is cut to ShortLength bytes, or the 32-bit
    // value at byte 32 is set to one more than its length, before packing.
    if (f == TFault::ShortReply && Content.size() > ShortLength) Content.resize(ShortLength);
    if (f == TFault::WrongTotalLength && Content.size() >= TShareReplyHeader::Size) {
        ByteWriter w(Content);
        w.patchU32(32, uint32_t(Content.size() + 1));
    }
    Bytes packed = packReply(Content);
    // The compressed bytes are replaced by plain text that is not a zlib stream.
    if (f == TFault::BadZlib) packed = Bytes{'n', 'o', 't', ' ', 'z', 'l', 'i', 'b'};
    sendBytes(Res, std::move(packed), "application/octet-stream");
}

Bytes ShareServer::shareListA() {
    // One data item per service A share; CountOrScore carries the number of shares and
    // PayloadLength the bytes of the items.
    std::vector<TShare> shares = store_->ListShares('A', std::nullopt);
    Bytes records;
    ByteWriter w(records);
    for (const TShare& s : shares) {
        TShareDataItem item;
        item.ShareId = int32_t(s.Id);
        item.DeviceType = s.DeviceType;
        item.Brand = s.Brand;
        item.Model = s.Model;
        item.Provider = s.Provider;
        WriteShareDataItem(w, item);
    }
    TShareReplyHeader h;
    h.Success = 1;
    h.CountOrScore = int32_t(shares.size());
    h.PayloadLength = int32_t(records.size());
    return replyWithHeader(h, records);
}

Bytes ShareServer::ownerDatabase(int32_t Guest) {
    std::vector<TShareFileCtrlEntry> entries;
    // Each share's code data is moved into its entry, since the share is not used again.
    for (TShare& s : store_->ListShares('B', Guest, true)) {
        TShareFileCtrlEntry e;
        e.Item.ShareId = int32_t(s.Id);
        e.Item.DeviceType = s.DeviceType;
        e.Item.Brand = s.Brand;
        e.Item.Model = s.Model;
        e.Payload = std::move(s.Data);
        entries.push_back(std::move(e));
    }
    Bytes content = BuildTeleShareContent("", false, entries);
    TShareReplyHeader h;
    h.Success = 1;
    h.PayloadLength = int32_t(content.size());
    h.CountOrScore = int32_t(entries.size());
    // BrowseAllMessage goes in the header's message when the store reports browse-all for this
    // guest type.
    if (store_->BrowseAll(Guest)) h.Message = BrowseAllMessage;
    return replyWithHeader(h, content);
}

void ShareServer::routes() {
    // The path only: queries carry passwords.
    http_->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        // The elapsed time is measured from when the guarded server began the request, not from
        // when the logger runs.
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - GuardedServer::RequestStarted()).count();
        // A request the HTTP layer refused before reading its line: as the head showed it.
        const TRefusal& seen = GuardedServer::RequestSeen();
        // An empty method means the HTTP layer refused the request before parsing its line, so the
        // address, method and path come from the recorded head.
        bool unread = req.method.empty();
        // The byte count the guarded server kept, when it has one, replaces the body size, which
        // stays empty for streamed answers.
        log_.Access(unread ? refusalAddress(seen) : clientAddress(req), unread ? seen.Method : req.method,
                    unread ? seen.Path : req.path, res.status,
                    GuardedServer::AnswerBodyBytes().value_or(res.body.size()), ms,
                    GuardedServer::AnswerDelivered(), GuardedServer::AnswerEndedBy());
    });
    http_->SetRefusalLog([this](const TRefusal& r) {
        log_.Event(refusalAddress(r), "refused " + std::to_string(r.Status) + " (" + r.Reason + ") " +
                                          (r.Method.empty() ? std::string() : r.Method + " ") +
                                          (r.Path.empty() ? std::string("-") : r.Path));
    });
    http_->set_pre_routing_handler([this](const httplib::Request&, httplib::Response& res) {
        // The slow-start fault delays every request by up to 20 pauses of 50 ms, one second,
        // before routing.
        for (int i = 0; fault_ == TFault::SlowStart && i < 20 && !stopping_; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Under the not-found fault every path gets 404 before any handler runs.
        if (fault_ != TFault::NotFound) return httplib::Server::HandlerResponse::Unhandled;
        res.status = 404;
        res.set_content("Not found", "text/plain");
        return httplib::Server::HandlerResponse::Handled;
    });
    serviceA();
    serviceB();
    webService();
    pages();
}

void ShareServer::serviceA() {
    std::string base = ServiceA;
    http_->Get(base + "NewChkUser", [this](const httplib::Request& req, httplib::Response& res) {
        TShareAccountReply reply;
        // No tail: everything after "&pswd=" is the password.
        auto c = decodeCode(req.get_param_value("code"), "");
        std::string refused = WrongAccount;
        auto account = c ? logIn(req, c->User, c->Password, refused) : std::nullopt;
        if (account) {
            reply.Accepted = 1;
            reply.Score = account->Score;
            reply.UserId = uint32_t(account->Id);
        } else {
            // The refusal carries logIn's text, or WrongAccount when the code could not be
            // decoded.
            reply.Message = refused;
        }
        Bytes out = WriteShareAccountReply(reply);
        // resize pads a shorter reply with zero bytes, so this fault always yields exactly
        // ShortLength bytes.
        if (fault_ == TFault::ShortReply) out.resize(ShortLength);
        sendBytes(res, std::move(out), "application/octet-stream");
    });
    http_->Post(base + "UploadIRData", [this](const httplib::Request& req, httplib::Response& res,
                                              const httplib::ContentReader& reader) {
        // The size cap is checked before the credentials, so an oversized body is refused without
        // a log-in attempt.
        auto whole = uploadBody(reader, ShareAUploadHeaderSize + MaxShareBytes);
        if (!whole) return sendText(res, codeFileRefusal(MaxShareBytes + 1));
        const Bytes& body = *whole;
        auto h = ReadShareAUpload(body);
        // The total stated in the upload header must equal the bytes received.
        if (!h || h->TotalLength != body.size()) return sendText(res, "The upload is incomplete");
        std::string refused;
        auto account = logIn(req, h->AccountName, h->AccountPassword, refused);
        if (!account) return sendText(res, refused);
        if (refused = codeFileRefusal(body.size() - ShareAUploadHeaderSize); !refused.empty())
            return sendText(res, refused);
        TShare share{0, 'A', 0, h->DeviceType, h->Brand, h->Model, h->Description, account->Name, h->KeyCount,
                     Bytes(body.begin() + ShareAUploadHeaderSize, body.end())};
        // An empty result means nothing was stored; stillWanted is asked again to tell an
        // abandoned write from a storage error.
        auto score = store_->AddShareWithScore(share, account->Id, 1, stillWanted);
        if (!score && !stillWanted()) return sendText(res, abandoned(req, "upload to service A by " + account->Name));
        if (!score) {
            log_.Event(clientAddress(req), "storage error: upload to service A by " + account->Name);
            return sendText(res, StorageFailed);
        }
        log_.Event(clientAddress(req), "upload to service A by " + account->Name);
        if (fault_ == TFault::OkColonAlone) return sendText(res, "ok:");
        // The success reply is "ok:" followed by the score; the colon-alone fault leaves out the
        // number.
        sendText(res, "ok:" + std::to_string(*score));
    });
    http_->Get(base + "GetShareList", [this](const httplib::Request&, httplib::Response& res) {
        // The list is the same for every caller, so it is cached under the single key "A".
        sendPackedCached(res, "A", [this] { return shareListA(); });
    });
    http_->Get(base + "GetShareFile", [this](const httplib::Request& req, httplib::Response& res) {
        std::string refused;
        auto account = logIn(req, req.get_param_value("user"), req.get_param_value("pswd"), refused);
        // Refusals are packed replies too, with Success 0 and the reason as the message.
        if (!account) return sendPacked(res, refusal(refused));
        auto id = integerParam(req, "aid");
        auto share = id ? store_->GetShare('A', *id) : std::nullopt;
        if (!share) return sendPacked(res, refusal("No such shared file"));
        TShareReplyHeader h;
        h.Success = 1;
        h.PayloadLength = int32_t(share->Data.size());
        // Here CountOrScore holds the caller's score, not a count.
        h.CountOrScore = account->Score;
        sendPacked(res, replyWithHeader(h, share->Data));
    });
}

void ShareServer::serviceB() {
    std::string base = ServiceB;
    // The line-break fault adds CR LF to every plain "ok".
    auto ok = [this](httplib::Response& res) { sendText(res, fault_ == TFault::OkWithLineBreak ? "ok\r\n" : "ok"); };
    // The owner's administrator: an administrator account of that guest type;
    // Refused says why not.
    auto admin = [this](const httplib::Request& req, const std::string& user, const std::string& password,
                        int64_t guestType, std::string& refused) -> std::optional<TAccount> {
        auto a = logIn(req, user, password, refused);
        // A valid log-in that is not an administrator of that guest type gets the same text as a
        // wrong password.
        if (a && a->Admin && a->GuestType == guestType) return a;
        if (a) refused = WrongAccount;
        return std::nullopt;
    };
    http_->Get(base + "NewChkUser", [this, ok, admin](const httplib::Request& req, httplib::Response& res) {
        // The code carries the guest type after the password: "...&pswd=P&gtype=3" gives guest
        // type 3.
        auto c = decodeCode(req.get_param_value("code"), "&gtype=");
        int32_t guest = 0;
        std::string refused = WrongAccount;
        // A missing or unparseable guest type refuses with WrongAccount before any log-in is
        // tried.
        if (!c || !TryStrToInt(c->Rest, guest) || !admin(req, c->User, c->Password, guest, refused))
            return sendText(res, refused);
        ok(res);
    });
    http_->Post(base + "UploadIRData", [this, ok, admin](const httplib::Request& req, httplib::Response& res,
                                                         const httplib::ContentReader& reader) {
        auto whole = uploadBody(reader, ShareBUploadHeaderSize + MaxShareBytes);
        if (!whole) return sendText(res, codeFileRefusal(MaxShareBytes + 1));
        const Bytes& body = *whole;
        auto h = ReadShareBUpload(body);
        if (!h || h->TotalLength != body.size()) return sendText(res, "The upload is incomplete");
        std::string refused;
        // Only an administrator of the upload's own guest type may add to it.
        auto account = admin(req, h->AccountName, h->AccountPassword, h->GuestType, refused);
        if (!account) return sendText(res, refused);
        if (refused = codeFileRefusal(body.size() - ShareBUploadHeaderSize); !refused.empty())
            return sendText(res, refused);
        TShare share{0, 'B', int32_t(h->GuestType), h->DeviceType, h->Brand, h->Model, h->Description, account->Name,
                     h->KeyCount, Bytes(body.begin() + ShareBUploadHeaderSize, body.end())};
        // Unlike service A, no score is returned; all that matters is whether the share was
        // stored.
        bool stored = bool(store_->AddShare(share, stillWanted));
        if (!stored && !stillWanted()) return sendText(res, abandoned(req, "upload to service B by " + account->Name));
        if (!stored) {
            log_.Event(clientAddress(req), "storage error: upload to service B by " + account->Name);
            return sendText(res, StorageFailed);
        }
        log_.Event(clientAddress(req), "upload to service B by " + account->Name);
        ok(res);
    });
    http_->Get(base + "delShare", [this, ok](const httplib::Request& req, httplib::Response& res) {
        // Credentials come from a Basic Authorization header, not from the query.
        auto c = basicAuth(req);
        std::string refused = WrongAccount;
        auto account = c ? logIn(req, c->User, c->Password, refused) : std::nullopt;
        if (!account) return sendText(res, refused);
        if (!account->Admin) return sendText(res, WrongAccount);
        auto id = integerParam(req, "aid");
        auto share = id ? store_->GetShare('B', *id) : std::nullopt;
        // A share of another guest type is answered as if it did not exist.
        if (!share || share->GuestType != account->GuestType) return sendText(res, "No such shared file");
        if (!store_->DeleteShare('B', *id)) {
            log_.Event(clientAddress(req), "storage error: delete of share " + std::to_string(*id));
            return sendText(res, DeleteFailed);
        }
        log_.Event(clientAddress(req), "delete of share " + std::to_string(*id) + " by " + account->Name);
        ok(res);
    });
    http_->Get(base + "GetShareFiles", [this](const httplib::Request& req, httplib::Response& res) {
        // A missing or invalid guestType becomes -1, which also keys a cached list of its own.
        int32_t guest = int32_t(integerParam(req, "guestType").value_or(-1));
        sendPackedCached(res, "B" + std::to_string(guest), [this, guest] { return ownerDatabase(guest); });
    });
    http_->Get(base + "GetShareLastID", [this](const httplib::Request& req, httplib::Response& res) {
        if (fault_ == TFault::NonIntegerId) return sendText(res, "12a");
        int32_t guest = int32_t(integerParam(req, "guestType").value_or(-1));
        sendText(res, std::to_string(store_->LastShareId('B', guest)));
    });
}

void ShareServer::webService() {
    http_->Get("/WebService.asmx", [this](const httplib::Request& req, httplib::Response& res) {
        // The raw target is searched too, so a bare "?wsdl" counts even when it is not among the
        // parsed parameters.
        if (!req.has_param("wsdl") && req.target.find("?wsdl") == std::string::npos) {
            res.status = 404;
            return;
        }
        std::string host = req.get_header_value("Host");
        // The address in the WSDL is built from the client's own Host header.
        sendBytes(res, ToBytes(WebServiceWsdl("http://" + host + "/WebService.asmx")), "text/xml; charset=utf-8");
    });
    http_->Post("/WebService.asmx", [this](const httplib::Request& req, httplib::Response& res) {
        std::string op;
        TSoapParams params;
        auto fault = [&](const std::string& code, const std::string& text) {
            // Every SOAP fault is sent with status 500.
            res.status = 500;
            sendBytes(res, ToBytes(BuildSoapFault(code, text)), "text/xml; charset=utf-8");
        };
        if (fault_ == TFault::SoapFault) return fault("Server", "The service is not available");
        if (!ParseSoapRequest(req.body, op, params)) return fault("Client", "The request is no SOAP message");
        // Of the operations the WSDL lists, only DownFileKF is answered; any other gets a client
        // fault that names it.
        if (op != "DownFileKF") return fault("Client", "Operation " + op + " is not offered here");
        std::string userId, dbId;
        for (const auto& [name, value] : params) {
            if (name == "user_id") userId = value;
            if (name == "db_id") dbId = value;
        }
        int32_t user = 0, share = 0;
        std::string answer = "ok";
        // The user is checked first, so an unknown user hides whether the share exists. Both IDs
        // must parse as 32-bit integers, and the share must belong to service A.
        if (!TryStrToInt(userId, user) || !store_->AccountById(user)) answer = "Unknown user or expired token";
        else if (!TryStrToInt(dbId, share) || !store_->GetShare('A', share)) answer = "No such shared file";
        sendBytes(res, ToBytes(BuildSoapResponse(DefaultSoapNamespace, op, answer)), "text/xml; charset=utf-8");
    });
}

void ShareServer::pages() {
    http_->Get("/reg.aspx", [this](const httplib::Request&, httplib::Response& res) {
        sendBytes(res, ToBytes(RegistrationPage("")), "text/html; charset=utf-8");
    });
    http_->Post("/reg.aspx", [this](const httplib::Request& req, httplib::Response& res) {
        std::string user = req.get_param_value("user"), password = req.get_param_value("pswd");
        std::string message, address = clientAddress(req);
        // The checks run in this order so that the registration guard reserves a place only for a
        // request with an acceptable origin, name and password.
        if (!fromOwnPage(req)) {
            message = "Accounts are made only from its own page.";
            log_.Event(address, "registration refused (foreign Origin " + req.get_header_value("Origin") + ")");
        } else if (!ValidAccountName(user)) message = "A user name is 1 to 31 letters, digits, '.', '-' or '_'.";
        else if (!ValidPassword(password)) message = "A password is 1 to 31 characters.";
        else message = registration(req, user, password);
        sendBytes(res, ToBytes(RegistrationPage(message)), "text/html; charset=utf-8");
    });
    http_->Get(R"(/update/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
        // The pattern excludes "/", so a single path segment reaches here.
        std::string name = req.matches[1];
        // Plain names only, no dot-files, and no link that leads out of the folder.
        if (!IsPlainFileName(name) || name[0] == '.') {
            res.status = 404;
            return;
        }
        // With no fault, or with the cut-updates fault, the file is streamed. Other faults read it
        // whole into memory so that they act on it through sendBytes.
        if (fault_ == TFault::None || fault_ == TFault::CutUpdates) return sendUpdateFile(req, res, updateFolder_ + name);
        Bytes data;
        std::error_code ec;
        // symlink_status does not follow links, so a link, even one to a regular file, gets 404.
        if (std::filesystem::symlink_status(updateFolder_ + name, ec).type() != std::filesystem::file_type::regular ||
            !ReadWholeFile(updateFolder_ + name, data, UpdateFileCap)) {
            res.status = 404;
            return;
        }
        sendBytes(res, std::move(data), "application/octet-stream");
    });
}

std::string ShareServer::registration(const httplib::Request& Req, const std::string& User,
                                      const std::string& Password) {
    std::string address = clientAddress(Req);
    // ReserveAt takes a registration place first; each of the three refusals logs its reason and
    // shows the client a matching text.
    switch (guard_.ReserveAt(address, guardNow())) {
    case TRegistrationLimit::Open: break;
    case TRegistrationLimit::Closed:
        log_.Event(address, "registration refused (closed for the hour): " + User);
        return "Registration is closed for now; please try again later.";
    case TRegistrationLimit::Network:
        log_.Event(address, "registration refused (too many from the network): " + User);
        return "Too many registrations from your network; please try again later.";
    case TRegistrationLimit::Address:
        log_.Event(address, "registration refused (too many from the address): " + User);
        return "Too many registrations from your address; please try again later.";
    }
    // Only what costs keeps its place: an account made or a hash computed.
    TRegistration result = store_->Register(User, Password, hashWaitUntil(), stillWanted);
    // Refused and Busy give the place back; Added and Abandoned keep it.
    if (result == TRegistration::Refused || result == TRegistration::Busy) guard_.ReleaseRegistration(address);
    switch (result) {
    case TRegistration::Added: log_.Event(address, "registration: " + User); return "Account " + User + " created.";
    case TRegistration::Refused: return "That user name is taken.";
    case TRegistration::Busy: return Busy;
    case TRegistration::Abandoned: return abandoned(Req, "registration of " + User);
    }
    // Reached only for a result that none of the cases names.
    return Busy;
}

bool ShareServer::takeUpdatePlace(const std::string& Address) {
    std::lock_guard lock(updateMutex_);
    // operator[] inserts a zero count for a new address; a refusal erases it again, so refused
    // addresses leave no entries behind.
    int& mine = updatesByAddress_[Address];
    // Refused once the total reaches UpdateDownloads or this address reaches
    // UpdateDownloadsPerAddress.
    if (updateDownloads_ >= options_.UpdateDownloads || mine >= options_.UpdateDownloadsPerAddress) {
        if (mine == 0) updatesByAddress_.erase(Address);
        return false;
    }
    ++updateDownloads_;
    ++mine;
    return true;
}

void ShareServer::giveUpdatePlace(const std::string& Address) {
    std::lock_guard lock(updateMutex_);
    // Pairs with one successful takeUpdatePlace; the address's entry is removed when its count
    // reaches zero.
    --updateDownloads_;
    if (auto it = updatesByAddress_.find(Address); it != updatesByAddress_.end() && --it->second <= 0)
        updatesByAddress_.erase(it);
}

void ShareServer::sendUpdateFile(const httplib::Request& Req, httplib::Response& Res, const std::string& Path) {
    // O_NOFOLLOW refuses a link as the last part of the path, and O_NONBLOCK keeps the open from
    // blocking on a FIFO; fstat then admits only regular files within UpdateFileCap.
    int fd = ::open(Path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || size_t(st.st_size) > UpdateFileCap) {
        if (fd >= 0) ::close(fd);
        Res.status = 404;
        return;
    }
    const size_t size = size_t(st.st_size);
    // Names this version of the file: a client resumes only the file it began.
    char tag[80];
    // The tag joins the size, the modification time in nanoseconds and the inode number, all in
    // hex, so replacing or rewriting the file changes it.
    std::snprintf(tag, sizeof tag, "\"%zx-%llx-%llx\"", size,
                  (unsigned long long)st.st_mtim.tv_sec * 1000000000ull + (unsigned long long)st.st_mtim.tv_nsec,
                  (unsigned long long)st.st_ino);
    Res.set_header("Accept-Ranges", "bytes");
    Res.set_header("ETag", tag);
    // One range of the file as it still is; anything else gets the whole file
    // (several ranges would let a short head ask for the file many times over).
    size_t from = 0, count = size;
    // A range is honoured only when exactly one is asked for and any If-Range names the current
    // tag; a stale If-Range gets the whole file with 200.
    const bool partial =
        Req.ranges.size() == 1 && (!Req.has_header("If-Range") || Req.get_header_value("If-Range") == tag);
    if (partial) {
        auto [first, last] = Req.ranges.front();
        // Ranges arrive as (first, last), with -1 for a missing end. For a 1000-byte file, "-200"
        // gives bytes 800 to 999, "-5000" the whole file, and "900-" or "900-5000" bytes 900 to
        // 999; "1000-", "-0" or a last before first gives 416.
        if (first < 0) { // "-N": the last N bytes
            count = last > 0 ? std::min(size, size_t(last)) : 0;
            from = size - count;
        } else if (size_t(first) < size && (last < 0 || last >= first)) {
            from = size_t(first);
            count = (last < 0 ? size : std::min(size, size_t(last) + 1)) - from;
        } else {
            count = 0;
        }
        if (count == 0) {
            ::close(fd);
            Res.status = 416;
            Res.set_header("Content-Range", "bytes */" + std::to_string(size));
            return;
        }
    }
    // The range is sent here: the HTTP layer's own would take one past the
    // end for a length beyond the file, and several as a multipart answer.
    const_cast<httplib::Request&>(Req).ranges.clear();
    // A few downloads at a time: each holds a worker for as long as it lasts.
    const std::string address = clientAddress(Req);
    // The place is taken only after the range is known to be good, so a 416 costs none. Clearing
    // the request's ranges above, through a cast because the handler gets it const, keeps the HTTP
    // layer from applying them again.
    if (!takeUpdatePlace(address)) {
        ::close(fd);
        Res.status = 503;
        Res.set_header("Retry-After", "10");
        return;
    }
    Res.status = partial ? 206 : 200;
    if (partial)
        Res.set_header("Content-Range",
                       "bytes " + std::to_string(from) + "-" + std::to_string(from + count - 1) + "/" + std::to_string(size));
    // Read from the file as the answer goes out, through one buffer per answer.
    struct Streamed {
        int Fd;
        std::vector<char> Buffer = std::vector<char>(UpdateChunk);
        size_t Sent = 0;
    };
    // The deleter closes the file and gives the place back once the last copy of the provider, and
    // so of this pointer, is released; every earlier return closes the file itself.
    auto file = std::shared_ptr<Streamed>(new Streamed{fd}, [this, address](Streamed* f) {
        ::close(f->Fd);
        giveUpdatePlace(address);
        delete f;
    });
    // The cut-updates fault stops after a third of the file, at least one byte: a 300-byte file
    // ends after 100 bytes, while the announced length stays whole.
    const size_t cutAt = fault_ == TFault::CutUpdates ? std::max<size_t>(1, size / 3) : size;
    Res.set_content_provider(count, "application/octet-stream",
                             [file, cutAt, from](size_t offset, size_t length, httplib::DataSink& sink) {
                                 // Each call reads at most one buffer and never past the cut; Sent
                                 // counts the bytes of this answer, not file offsets.
                                 size_t want = std::min({length, file->Buffer.size(), cutAt - std::min(cutAt, file->Sent)});
                                 if (want == 0) return false;
                                 // pread at from + offset needs no shared file position; a read of
                                 // zero or an error, as when the file has shrunk, ends the answer
                                 // early.
                                 ssize_t n = ::pread(file->Fd, file->Buffer.data(), want, off_t(from + offset));
                                 if (n <= 0 || !sink.write(file->Buffer.data(), size_t(n))) return false;
                                 file->Sent += size_t(n);
                                 return true;
                             });
}

} // namespace irt::server
