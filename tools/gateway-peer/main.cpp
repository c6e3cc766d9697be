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

#include "tools/gateway-peer/peer_certificates.h"
#include "tools/gateway-peer/peer_script.h"
#include "tools/gateway-peer/peer_service.h"

namespace {

constexpr int kDone = 0, kFailed = 1, kUsage = 2, kFileError = 3;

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

struct Options {
    std::filesystem::path dir;
    int port = 0;
    std::filesystem::path script;
    std::filesystem::path authSchema;
    int idleSeconds = 600;
};

std::filesystem::path DefaultDir() {
    const char* cache = secure_getenv("XDG_CACHE_HOME");
    if (cache != nullptr && *cache == '/')
        return std::filesystem::path(cache) / "OrvikSD/gateway-peer";
    const char* home = secure_getenv("HOME");
    return std::filesystem::path(home ? home : "/tmp") / ".cache/OrvikSD/gateway-peer";
}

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

int ParseOptions(int argc, char** argv, Options& o) {
    o.dir = DefaultDir();
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help") {
            std::cout << kUsageText;
            return kDone;
        }
        if (a == "--version") {
            std::cout << "gateway-peer 1.0\n";
            return kDone;
        }
        bool takesValue = a == "--dir" || a == "--port" || a == "--script" ||
                          a == "--auth-schema" || a == "--idle";
        if (!takesValue) {
            std::cerr << "gateway-peer: nieznana opcja \"" << a
                      << "\". Opcje pokazuje: gateway-peer --help\n";
            return kUsage;
        }
        if (i + 1 >= argc) {
            std::cerr << "gateway-peer: opcja " << a << " wymaga wartości.\n";
            return kUsage;
        }
        std::string v = argv[++i];
        if (a == "--dir") o.dir = v;
        if (a == "--script") o.script = v;
        if (a == "--auth-schema") o.authSchema = v;
        if ((a == "--port" && !ReadNumber(v, 0, 65535, o.port)) ||
            (a == "--idle" && !ReadNumber(v, 0, 86400 * 365, o.idleSeconds))) {
            std::cerr << "gateway-peer: \"" << v << "\" nie jest poprawną wartością opcji " << a
                      << ".\n";
            return kUsage;
        }
    }
    return -1;
}

bool ReadFile(const std::filesystem::path& path, std::string& out) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return static_cast<bool>(in);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (int rc = ParseOptions(argc, argv, options); rc >= 0) return rc;

    qo::peer::ScriptRules rules;
    if (!options.script.empty()) {
        std::string text;
        if (!ReadFile(options.script, text)) {
            std::cerr << "gateway-peer: nie można odczytać pliku reguł " << options.script << ".\n";
            return kFileError;
        }
        try {
            rules = qo::peer::ParseScript(text);
        } catch (const std::exception& e) {
            std::cerr << "gateway-peer: plik reguł " << options.script << ", " << e.what() << ".\n";
            return kUsage;
        }
    }
    if (!options.authSchema.empty() && !std::filesystem::is_regular_file(options.authSchema)) {
        std::cerr << "gateway-peer: nie ma pliku schematu " << options.authSchema << ".\n";
        return kFileError;
    }

    qo::peer::PeerCertificates certs;
    try {
        certs = qo::peer::EnsureCertificates(options.dir);
    } catch (const std::exception& e) {
        std::cerr << "gateway-peer: " << e.what() << ".\n";
        return kFileError;
    }

    // Signals are taken by one thread, so a stop never runs inside a handler.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    qo::peer::PeerScript script(std::move(rules));
    qo::peer::GatewayService service(options.dir, script, options.authSchema);
    httplib::SSLServer server(certs.serverCertificate.c_str(), certs.serverKey.c_str());
    if (!server.is_valid()) {
        std::cerr << "gateway-peer: nie można uruchomić serwera TLS z certyfikatem "
                  << certs.serverCertificate << ".\n";
        return kFailed;
    }
    server.new_task_queue = [] { return new httplib::ThreadPool(32); };

    std::atomic<long long> lastRequest{std::chrono::steady_clock::now().time_since_epoch().count()};
    server.Post("/uslugi/dokumenty", [&](const httplib::Request& req, httplib::Response& res) {
        lastRequest = std::chrono::steady_clock::now().time_since_epoch().count();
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

    int port = options.port == 0
                   ? server.bind_to_any_port("127.0.0.1")
                   : (server.bind_to_port("127.0.0.1", options.port) ? options.port : -1);
    if (port <= 0) {
        std::cerr << "gateway-peer: nie można nasłuchiwać na 127.0.0.1"
                  << (options.port ? ":" + std::to_string(options.port) : std::string()) << ".\n";
        return kFailed;
    }
    std::ofstream(options.dir / "port") << port << '\n';
    std::cout << port << std::endl;
    std::cerr << "gateway-peer: nasłuchuję na https://127.0.0.1:" << port
              << "/uslugi/dokumenty; certyfikat urzędu: " << certs.caCertificate.string() << "\n";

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
    signals.detach();
    std::thread idle([&] {
        std::unique_lock<std::mutex> lock(stopMutex);
        while (!stopping) {
            stopCv.wait_for(lock, std::chrono::milliseconds(200));
            auto since = std::chrono::steady_clock::now() -
                         std::chrono::steady_clock::time_point(
                             std::chrono::steady_clock::duration(lastRequest.load()));
            if (options.idleSeconds > 0 && since > std::chrono::seconds(options.idleSeconds))
                stopping = true;
        }
        server.stop();
    });
    bool listened = server.listen_after_bind();
    {
        std::lock_guard<std::mutex> lock(stopMutex);
        stopping = true;
        stopCv.notify_all();
    }
    idle.join();
    return listened ? kDone : kFailed;
}
