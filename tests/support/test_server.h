// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// A web server on 127.0.0.1 in its own thread that counts what it was asked for.
class TestServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    // Bound at once so that pages can name their own address before the server starts listening.
    // Plain http by default; pass an httplib::SSLServer for https.
    explicit TestServer(std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>(),
                        const char* scheme = "http")
        : m_server(std::move(server)), m_scheme(scheme) {
        m_server->set_keep_alive_timeout(1);
        // Otherwise Nagle and delayed acknowledgements add 40 ms to answers on kept-alive connections.
        m_server->set_tcp_nodelay(true);
        m_port = m_server->bind_to_any_port("127.0.0.1");
    }
    ~TestServer() {
        m_server->stop();
        if (m_thread.joinable())
            m_thread.join();
    }

    void on(const std::string& path, Handler handler) {
        m_server->Get(path,
                      [this, path, handler](const httplib::Request& request, httplib::Response& response) {
                          {
                              std::lock_guard lock(m_mutex);
                              ++m_hits[request.path];
                              m_agents[request.path] = request.get_header_value("User-Agent");
                              m_requests[request.path] = request.headers;
                              m_targets[request.path] = request.target;
                          }
                          const int running = ++m_running;
                          int peak = m_peak;
                          while (running > peak && !m_peak.compare_exchange_weak(peak, running)) {
                          }
                          handler(request, response);
                          --m_running;
                      });
    }
    void serve(const std::string& path, std::string body, const char* type) {
        on(path, [body, type](const httplib::Request&, httplib::Response& response) {
            response.set_content(body, type);
        });
    }
    void redirect(const std::string& path, const std::string& target) {
        on(path,
           [target](const httplib::Request&, httplib::Response& response) { response.set_redirect(target); });
    }
    void status(const std::string& path, int code, std::string body) {
        on(path, [code, body](const httplib::Request&, httplib::Response& response) {
            response.status = code;
            response.set_content(body, "text/html");
        });
    }
    // Sends head and then filler up to total bytes in chunks, with no declared length. sent(path)
    // counts the bytes of the latest request alone: an earlier one may still be streaming. The
    // filler is random letters: a text stream goes out gzipped, and blanks shrank 64 MiB to a few
    // KiB that the socket buffers took whole before the client hung up, so the count reached the
    // end under load however early the client stopped reading.
    void stream(const std::string& path, std::string head, size_t total, const char* type) {
        {
            std::lock_guard lock(m_mutex);
            m_sent[path] = std::make_shared<std::atomic<size_t>>(0);
        }
        on(path, [this, path, head, total, type](const httplib::Request&, httplib::Response& response) {
            // Counted here, per request (each starts with the head): with compression the
            // provider's offset is not the body's.
            auto sent = std::make_shared<std::atomic<size_t>>(0);
            {
                std::lock_guard lock(m_mutex);
                m_sent[path] = sent;
            }
            response.set_chunked_content_provider(type, [head, total, sent](size_t, httplib::DataSink& sink) {
                const size_t offset = *sent;
                if (offset >= total) {
                    sink.done();
                    return true;
                }
                constexpr size_t slice = 64 * 1024;
                const std::string chunk = offset < head.size()
                                              ? head.substr(offset, slice)
                                              : letters(std::min(slice, total - offset), offset);
                if (!sink.write(chunk.data(), chunk.size()))
                    return false;
                *sent += chunk.size();
                return true;
            });
        });
    }

    // length letters and blanks that hardly compress, the same for the same seed.
    static std::string letters(size_t length, size_t seed) {
        std::string out(length, ' ');
        std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
        for (char& c : out) {
            state ^= state << 13, state ^= state >> 7, state ^= state << 17;
            const unsigned pick = unsigned(state % 27);
            c = pick == 26 ? ' ' : char('a' + pick);
        }
        return out;
    }

    void start() {
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        while (!m_server->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    QString url(const std::string& path) const {
        return QStringLiteral("%1://127.0.0.1:%2%3")
            .arg(QLatin1String(m_scheme))
            .arg(m_port)
            .arg(QString::fromStdString(path));
    }
    int hits(const std::string& path) const {
        std::lock_guard lock(m_mutex);
        const auto found = m_hits.find(path);
        return found == m_hits.end() ? 0 : found->second;
    }
    std::string agent(const std::string& path) const {
        std::lock_guard lock(m_mutex);
        const auto found = m_agents.find(path);
        return found == m_agents.end() ? std::string() : found->second;
    }
    // The headers of the last request for path.
    httplib::Headers headers(const std::string& path) const {
        std::lock_guard lock(m_mutex);
        const auto found = m_requests.find(path);
        return found == m_requests.end() ? httplib::Headers() : found->second;
    }
    // Path and query of the last request for path, as sent.
    std::string target(const std::string& path) const {
        std::lock_guard lock(m_mutex);
        const auto found = m_targets.find(path);
        return found == m_targets.end() ? std::string() : found->second;
    }
    size_t sent(const std::string& path) const {
        std::lock_guard lock(m_mutex);
        return m_sent.at(path)->load();
    }
    int peak() const { return m_peak; }

private:
    std::unique_ptr<httplib::Server> m_server;
    const char* m_scheme;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::map<std::string, int> m_hits;
    std::map<std::string, std::string> m_agents;
    std::map<std::string, httplib::Headers> m_requests;
    std::map<std::string, std::string> m_targets;
    std::map<std::string, std::shared_ptr<std::atomic<size_t>>> m_sent;
    std::atomic<int> m_running{0};
    std::atomic<int> m_peak{0};
};
