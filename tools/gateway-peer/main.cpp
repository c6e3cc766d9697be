// gateway-peer: a local stand-in for the ministry's document services on 127.0.0.1, for
// tests and trial runs. It speaks the published contract over HTTPS with a certificate of
// its own authority, checks every request and answers with the ministry's statuses.

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include <httplib.h>

#include "tools/cli/cli.h"
#include "tools/gateway-peer/peer_certificates.h"
#include "tools/gateway-peer/peer_script.h"
#include "tools/gateway-peer/peer_service.h"

namespace {

using namespace qo::tools;

// The defaults quoted here repeat values kept elsewhere: 600 in main, 301 and "302 200" in
// ScriptRules. A change to one of those needs the same change in this text.
const char kUsageText[] =
    "Użycie: gateway-peer [opcje]\n"
    "Lokalna bramka dokumentów na 127.0.0.1 do testów i prób wysyłki.\n"
    "\n"
    "  --dir FOLDER          folder bramki: certyfikaty, odebrane dokumenty, dziennik\n"
    "                        (domyślnie ~/.cache/OrvikSD/gateway-peer)\n"
    "  --port N              port (domyślnie wolny port wybrany przez system)\n"
    "  --script PLIK         reguły odpowiedzi (statusy, opóźnienia, błędy połączenia)\n"
    "  --auth-schema PLIK    schemat danych autoryzujących (sig-2008_v2-0.xsd)\n"
    "  --idle SEKUNDY        zakończ po tylu sekundach bez żądań (domyślnie 600, 0: nigdy)\n"
    "  --help, --version\n"
    "\n"
    "Reguły (jedna w wierszu, # zaczyna komentarz):\n"
    "  accept STATUS         status przyjętego dokumentu (domyślnie 301)\n"
    "  sequence S1 S2 ...    kolejne statusy zapytań o dokument, ostatni się powtarza\n"
    "                        (domyślnie 302 200)\n"
    "  delay MS              każda odpowiedź czeka MS milisekund\n"
    "  send ODPOWIEDŹ        następna wysyłka dostaje tę odpowiedź (raz)\n"
    "  poll ODPOWIEDŹ        następne zapytanie o status dostaje tę odpowiedź (raz)\n"
    "  ODPOWIEDŹ: numer statusu, empty, drop, fault albo http KOD\n"
    "\n"
    "Pierwszy wiersz wyjścia to numer portu. Certyfikat urzędu, który trzeba dodać do\n"
    "zaufanych (folder Root), jest w pliku FOLDER/ca.pem. Bramka kończy pracę po sygnale\n"
    "SIGINT lub SIGTERM.\n"
    "Kody wyjścia: 0 zakończono, 1 błąd pracy, 2 złe wywołanie, 3 błąd odczytu lub zapisu pliku.\n";
const ToolInfo kTool{"gateway-peer", kUsageText};

// A cache path that does not start with "/" is ignored, so "/x" gives /x/OrvikSD/gateway-peer and
// "x" falls through to HOME. secure_getenv returns null in a process with raised privileges, which
// then ends up under /tmp.
std::filesystem::path DefaultDir() {
    const char* cache = secure_getenv("XDG_CACHE_HOME");
    if (cache != nullptr && *cache == '/')
        return std::filesystem::path(cache) / "OrvikSD/gateway-peer";
    const char* home = secure_getenv("HOME");
    return std::filesystem::path(home ? home : "/tmp") / ".cache/OrvikSD/gateway-peer";
}

// std::stoi throws both for text without digits and for a number too large for int, and both
// become false here. It also stops quietly at "80x" after two of three characters, which the
// length test catches. `out` is written only on success, so the caller's default survives a
// failure.
bool ReadNumber(const std::string& text, int lo, int hi, int& out) {
    try {
        size_t used = 0;
        int v = std::stoi(text, &used);
        if (used != text.size() || v < lo || v > hi) return false;
        out = v;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

int main(int argc, char** argv) {
    int rc = kDone;
    if (StandardOption(kTool, argc, argv, rc)) return rc;
    ParsedArgs args;
    if (!ParseArgs(kTool, argc, argv, 1,
                   {{"--dir", true},
                    {"--port", true},
                    {"--script", true},
                    {"--auth-schema", true},
                    {"--idle", true}},
                   args, rc))
        return rc;
    if (!args.positional.empty())
        return UsageError(kTool, "nieoczekiwany argument \"" + args.positional[0] + "\"");
    std::filesystem::path dir =
        args.Has("--dir") ? std::filesystem::path(args.Value("--dir")) : DefaultDir();
    int port = 0, idleSeconds = 600;
    if (args.Has("--port") && !ReadNumber(args.Value("--port"), 0, 65535, port))
        return UsageError(kTool,
                          "\"" + args.Value("--port") + "\" nie jest poprawnym numerem portu");
    // The upper limit of 365 days is 31536000 seconds, which still fits an int. Zero is allowed
    // and turns the idle stop off.
    if (args.Has("--idle") && !ReadNumber(args.Value("--idle"), 0, 86400 * 365, idleSeconds))
        return UsageError(kTool,
                          "\"" + args.Value("--idle") + "\" nie jest poprawną liczbą sekund");

    // The rules are read before EnsureCertificates creates the folder, so a bad script ends the
    // run without leaving one behind. A file that cannot be read and a file with a bad rule give
    // different exit codes.
    qo::peer::ScriptRules rules;
    if (args.Has("--script")) {
        std::string text;
        if (!ReadUserFile(kTool, args.Value("--script"), text, true)) return kFileError;
        try {
            rules = qo::peer::ParseScript(text);
        } catch (const std::exception& e) {
            return UsageError(kTool, "plik reguł " + args.Value("--script") + ", " + e.what());
        }
    }
    // The schema is read here only so that a wrong path ends the run at once. The bytes are
    // dropped, and the service opens the path again for each check.
    std::filesystem::path authSchema = args.Value("--auth-schema");
    if (!authSchema.empty()) {
        std::string bytes;
        if (!ReadUserFile(kTool, authSchema, bytes)) return kFileError;
    }

    qo::peer::PeerCertificates certs;
    try {
        certs = qo::peer::EnsureCertificates(dir);
    } catch (const std::exception& e) {
        return Fail(kTool, e.what(), kFileError);
    }

    // Signals are taken by one thread, so a stop never runs inside a handler.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads inherit this mask, so it has to be set before any are started. A thread without it
    // could receive SIGINT with the default action, and the process would end without the orderly
    // stop below.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the client has already closed would otherwise kill the process. With
    // the signal ignored the write just returns an error.
    signal(SIGPIPE, SIG_IGN);

    qo::peer::PeerScript script(std::move(rules));
    qo::peer::GatewayService service(dir, script, authSchema);
    httplib::SSLServer server(certs.serverCertificate.c_str(), certs.serverKey.c_str());
    if (!server.is_valid()) {
        return Fail(
            kTool,
            "nie można uruchomić serwera TLS z certyfikatem " + certs.serverCertificate.string(),
            kJobFailed);
    }
    // A request sleeping through its delay keeps its thread for that time, so 32 requests can wait
    // side by side and further ones queue.
    server.new_task_queue = [] { return new httplib::ThreadPool(32); };

    // Starts at the present moment, so idle time counts from the start of the program until a
    // first request comes. The clock's raw tick count is stored because request threads write it
    // while the idle thread reads it.
    std::atomic<long long> lastRequest{std::chrono::steady_clock::now().time_since_epoch().count()};
    server.Post("/uslugi/dokumenty", [&](const httplib::Request& req, httplib::Response& res) {
        lastRequest = std::chrono::steady_clock::now().time_since_epoch().count();
        // The sleep comes before Handle, so dropped connections and HTTP errors are delayed as
        // well as ordinary replies.
        std::this_thread::sleep_for(script.Delay());
        qo::peer::PeerReply reply = service.Handle(
            {req.get_header_value("Content-Type"), req.get_header_value("SOAPAction"), req.body});
        if (reply.kind == qo::peer::PeerReply::Drop) {
            // Headers go out, then the connection closes before any reply body.
            res.set_chunked_content_provider("text/xml",
                                             [](size_t, httplib::DataSink&) { return false; });
            return;
        }
        res.status = reply.httpStatus;
        res.set_content(reply.body, reply.contentType.c_str());
    });

    // `port` becomes -1 when binding fails, so the number asked for is kept apart for the error
    // message.
    const int wanted = port;
    port = wanted == 0 ? server.bind_to_any_port("127.0.0.1")
                       : (server.bind_to_port("127.0.0.1", wanted) ? wanted : -1);
    if (port <= 0)
        return Fail(kTool,
                    "nie można nasłuchiwać na 127.0.0.1" +
                        (wanted ? ":" + std::to_string(wanted) : std::string()),
                    kJobFailed);
    // The number is published only after the bind, when the port is already held. A client that
    // waits for this file or for the output line does not read a port that could still be refused.
    std::ofstream(dir / "port") << port << '\n';
    // std::endl flushes, so a parent process reading through a pipe gets the number at once and
    // not when the buffer fills.
    std::cout << port << std::endl;
    std::cerr << "gateway-peer: nasłuchuję na https://127.0.0.1:" << port
              << "/uslugi/dokumenty; certyfikat urzędu: " << certs.caCertificate.string() << "\n";

    // stopMutex guards `stopping`, which the signal thread, the idle thread and main can each set.
    std::mutex stopMutex;
    std::condition_variable stopCv;
    bool stopping = false;
    std::thread signals([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        std::lock_guard<std::mutex> lock(stopMutex);
        stopping = true;
        stopCv.notify_all();
    });
    // Detached because a stop for idleness or a failed listen brings no signal, and a join would
    // then wait in sigwait for ever.
    signals.detach();
    std::thread idle([&] {
        std::unique_lock<std::mutex> lock(stopMutex);
        while (!stopping) {
            // The wait ends on a notify or after 200 ms, and the loop tests the flag again either
            // way. An idle limit is therefore noticed about 200 ms late at most.
            stopCv.wait_for(lock, std::chrono::milliseconds(200));
            auto since = std::chrono::steady_clock::now() -
                         std::chrono::steady_clock::time_point(
                             std::chrono::steady_clock::duration(lastRequest.load()));
            if (idleSeconds > 0 && since > std::chrono::seconds(idleSeconds)) stopping = true;
        }
        // This is the one place that stops the server, whatever the cause, and it makes
        // listen_after_bind return in main.
        server.stop();
    });
    bool listened = server.listen_after_bind();
    {
        // If listening ended by itself, the idle thread does not know yet. Without this flag the
        // join would last until the idle limit, or for ever with --idle 0.
        std::lock_guard<std::mutex> lock(stopMutex);
        stopping = true;
        stopCv.notify_all();
    }
    idle.join();
    return listened ? kDone : kJobFailed;
}
