// SPDX-License-Identifier: MIT
// How long the window stops while a service answers 4 MB: the largest gap between ticks of a 5 ms
// timer from the request until its result is shown, one case per service, each in a fresh window.
// Arguments name the services to run (ipapi, weather, ...); none runs all.
#include "app/dashboard_app.h"
#include "app/live_info.h"
#include "app/status_lights.h"
#include "app/update_check.h"
#include "bench_app.h"
#include "core/service_addresses.h"
#include "dialogs/location_dialog.h"
#include "tick_gap.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>

#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr std::size_t ANSWER_BYTES = 4'000'000; // under the client's 4 MiB cap

// Repeats item, separated by commas, between head and tail until the whole is about ANSWER_BYTES.
std::string filled(const std::string& head, const std::function<std::string(int)>& item,
                   const std::string& tail) {
    // The loop ends once text and tail together reach 3,999,800 bytes. The last item may go past
    // ANSWER_BYTES by a little when it is longer than 200 bytes, as the geocoding ones are, which
    // still leaves room below 4 MiB (4,194,304). The comma goes in front of every item but the
    // first, so a JSON array gets no trailing comma.
    std::string text = head;
    for (int i = 0; text.size() + tail.size() < ANSWER_BYTES - 200; ++i) {
        if (i > 0)
            text += ',';
        text += item(i);
    }
    return text + tail;
}

// Gives nine characters each time, two digits before the point and six after it: 0 becomes
// 10.100000, 1 becomes 11.107919 and 200 becomes 30.783800. The factor is long long because about
// 400,000 of these fill an answer, and 400,000 times 7919 no longer fits a 32-bit int.
std::string decimal(int i) {
    return std::to_string(10 + i % 90) + "." + std::to_string(100000 + (i * 7919LL) % 900000);
}

// The current values stand complete at the head; the bulk goes into an hourly array, so the answer
// stays valid JSON with a usable result.
std::string weatherAnswer() {
    return filled(R"({"current": {"temperature_2m": 11.4, "relative_humidity_2m": 62, "weather_code": 3,)"
                  R"( "wind_speed_10m": 14.8}, "hourly": {"temperature_2m": [)",
                  decimal, "]}}");
}

// The hour runs from 10 to 23, so it has two digits without padding. Item 15 gets 11:05, a
// kp_index of 6 and an estimate of 25.218785.
std::string kpAnswer() {
    return filled(
        "[",
        [](int i) {
            return R"({"time_tag": "2026-05-10T)" + std::to_string(10 + i % 14) + R"(:05:00", "kp_index": )" +
                   std::to_string(i % 9) + R"(, "estimated_kp": )" + decimal(i) + R"(, "kp": "2M"})";
        },
        "]");
}

// Spreads the points over a grid, 1,000 to a column, so no two coincide. Item 2345 lies at
// longitude 8.52 and latitude 50.345; GeoJSON puts the longitude first.
std::string notamAnswer() {
    return filled(R"({"type": "FeatureCollection", "features": [)",
                  [](int i) {
                      return R"({"type": "Feature", "geometry": {"type": "Point", "coordinates": [)" +
                             std::to_string(8.5 + (i / 1000) * 0.01) + ", " +
                             std::to_string(50.0 + (i % 1000) * 0.001) +
                             R"(]}, "properties": {"radius_km": )" + std::to_string(i % 7) + "}}";
                  },
                  "]}");
}

// The place is complete in the first keys, and the numbers under "extra" only add bytes that have
// to be received and parsed.
std::string ipapiAnswer() {
    return filled(R"({"city": "Frankfurt am Main", "region": "Hesse", "country_name": "Germany",)"
                  R"( "latitude": 50.1155, "longitude": 8.6842, "extra": [)",
                  decimal, "]}");
}

// Names another city than the ipapi answer, so the texts tell which of the two services gave the
// place.
std::string ipApiAnswer() {
    return filled(R"({"status": "success", "city": "Munich", "regionName": "Bavaria", "country": "Germany",)"
                  R"( "lat": 48.1374, "lon": 11.5755, "extra": [)",
                  decimal, "]}");
}

// Here the bulk is the result itself: thousands of complete places, numbered so that ids and names
// differ.
std::string geocodingAnswer() {
    return filled(
        R"({"results": [)",
        [](int i) {
            return R"({"id": )" + std::to_string(2950159 + i) + R"(, "name": "Berlin )" + std::to_string(i) +
                   R"(", "latitude": )" + decimal(i) + R"(, "longitude": )" + decimal(i + 1) +
                   R"(, "elevation": 74.0, "feature_code": "PPLC", "country_code": "DE", "timezone":)"
                   R"( "Europe/Berlin", "population": 3426354, "postcodes": ["10967", "13347"],)"
                   R"( "country": "Deutschland", "admin1": "Land Berlin"})";
        },
        R"(], "generationtime_ms": 0.9})");
}

// The wanted component comes last, behind thousands of copies of another one, so a search from the
// top has to pass nearly the whole page before it finds the state.
std::string statusPage(const std::string& component, const std::string& state) {
    std::string page = "<html><body>";
    const std::string block =
        "<div class=\"component\"><span>Some other service</span><span>Operational</span></div>\n";
    while (page.size() < ANSWER_BYTES - 200)
        page += block;
    return page + "<span>" + component + "</span><span>" + state + "</span></body></html>";
}

// Link 1234 is Dashboard-v2.34.1234.zip. The middle number starts again at 0 after 49, so the
// links are not in ascending order and the last one need not be the highest version. The commas
// from filled() are just text between the links here.
std::string updateListing() {
    return filled(
        "<html><body>",
        [](int i) {
            const std::string name =
                "Dashboard-v2." + std::to_string(i % 50) + "." + std::to_string(i) + ".zip";
            return "<a href=\"" + name + "\">" + name + "</a>\n";
        },
        "</body></html>");
}

// Every service on one server: the case being measured gets its large answer, the others a
// small one.
class Services {
public:
    // Builds all large answers once, before the server listens, so that generating them cannot
    // fall into a measured span. The name given to each route is the one that setLarge() and the
    // case table use.
    Services() {
        route("/ipapi/json/", "ipapi", ipapiAnswer(),
              R"({"city": "Frankfurt am Main", "region": "Hesse", "country_name": "Germany",)"
              R"( "latitude": 50.1155, "longitude": 8.6842})");
        route("/ip-api/json/", "ip_api", ipApiAnswer(), R"({"status": "fail"})");
        route("/v1/forecast", "weather", weatherAnswer(),
              R"({"current": {"temperature_2m": 11.4, "relative_humidity_2m": 62, "weather_code": 3,)"
              R"( "wind_speed_10m": 14.8}})");
        route("/json/planetary_k_index_1m.json", "kp", kpAnswer(),
              R"([{"time_tag": "2026-03-10T21:05:00", "kp_index": 4}])");
        route("/notam", "notam", notamAnswer(), R"({"type": "FeatureCollection", "features": []})");
        route(
            "/v1/search", "geocoding", geocodingAnswer(),
            R"({"results": [{"name": "Berlin", "latitude": 52.52, "longitude": 13.41, "country": "Deutschland"}]})");
        route("/nfon/", "nfon_status", statusPage("Telephony", "All Systems Operational"),
              "<html>All Systems Operational</html>");
        route("/aruba/", "aruba_status", statusPage("EU-Central2", "Operational"),
              "<html><span>EU-Central2</span><span>Operational</span></html>");
        route("/2018/wp-json/orvantis/v1/dashboard-update", "update", updateListing(),
              "<a href=\"Dashboard-v2.1.zip\">Dashboard-v2.1.zip</a>");
        // The port is chosen by the system and known before the thread starts, so url() is valid
        // as soon as the constructor returns.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Services() {
        // The thread leaves listen_after_bind() only after stop(), so joining first would wait
        // forever; and a std::thread destroyed without a join ends the program.
        m_server.stop();
        m_thread.join();
    }

    // Called on the main thread while handlers read the name on the server's threads, hence the
    // lock. An empty name, or one without a route such as idle_window, leaves all services on
    // their small answers.
    void setLarge(const std::string& name) {
        std::lock_guard lock(m_mutex);
        m_large = name;
    }
    // An empty path gives the bare base of the server, which addresses() uses as the default.
    QString url(const char* path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
    }

    ServiceAddresses addresses() const {
        ServiceAddresses addresses;
        // All services get the local server first, so none is left on its built-in address. The
        // four set afterwards need a prefix, as their routes would otherwise not be told apart by
        // path.
        for (const Service service : ServiceAddresses::allServices())
            addresses.setBase(service, QUrl(url("")));
        addresses.setBase(Service::Ipapi, QUrl(url("/ipapi")));
        addresses.setBase(Service::IpApi, QUrl(url("/ip-api")));
        addresses.setBase(Service::NfonStatus, QUrl(url("/nfon")));
        addresses.setBase(Service::ArubaStatus, QUrl(url("/aruba")));
        return addresses;
    }

private:
    // Both bodies move into the handler and live as long as the server.
    void route(const std::string& path, const std::string& name, std::string large, std::string small) {
        m_server.Get(path, [this, name, large = std::move(large),
                            small = std::move(small)](const httplib::Request&, httplib::Response& response) {
            bool isLarge = false;
            bool standAside = false;
            {
                // Both decisions are taken under one lock, from the same value of m_large. The
                // lock ends before the answer is set, so copying 4 MB does not hold up setLarge()
                // or other requests.
                std::lock_guard lock(m_mutex);
                isLarge = m_large == name;
                // The second IP location service is asked only when the first has no place.
                standAside = name == "ipapi" && m_large == "ip_api";
            }
            if (standAside) {
                // An error without a place, which sends the program on to the second location
                // service, the one being measured in that case.
                response.set_content(R"({"error": true, "reason": "RateLimited"})",
                                     "application/octet-stream");
                return;
            }
            // A type the server does not gzip: its compressor would take seconds over 4 MB of numbers.
            response.set_content(isLarge ? large : small, "application/octet-stream");
        });
    }

    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::mutex m_mutex;
    std::string m_large;
};

// Keeps the event loop running until done() holds. The condition is tested before the deadline, so
// one that already holds returns true at once, without handling events. A condition that is always
// false turns the call into a pause of timeoutMs during which the window goes on working.
bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer deadline;
    deadline.start();
    while (!done()) {
        if (deadline.elapsed() > timeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// The largest gap between ticks of a 5 ms timer while start() runs and until done() holds.
double largestTickGapMs(const std::function<void()>& start, const std::function<bool()>& done) {
    // The ticks start before start() is called, so a stop inside the call itself counts too. A
    // timeout returns -1, which no real gap can be.
    TickGap gap;
    gap.start();
    start();
    if (!waitFor(done, 30000))
        return -1;
    // The result's own painting comes after it is set.
    waitFor([] { return false; }, 100);
    return gap.largestMs();
}

// One measurement: prepare runs untimed and may be empty, start sets off the request, and shown
// tells when the result has arrived. The service name also selects the large answer, so it has to
// match a route's name in Services; idle_window matches none on purpose.
struct Case {
    const char* service;
    std::function<void(DashboardApp&)> start;
    std::function<bool(DashboardApp&)> shown;
    std::function<void(DashboardApp&)> prepare = {};
};

// Looks for a part of the text, not for equality, so a fixed label or unit is enough to recognise
// a result.
bool liveTextIs(const TextVar& var, const char* text) {
    return var.get().contains(QString::fromUtf8(text));
}

} // namespace

int main(int argc, char** argv) {
    useBenchScreen();
    QApplication application(argc, argv);
    // Stands before the NOTAM variable is set, which needs its port, and outlives every window of
    // the loop.
    Services services;
    // The NOTAM step runs only with a source.
    qputenv("DASHBOARD_NOTAM_API_URL", services.url("/notam?lat={lat}&lon={lon}").toUtf8());

    const auto refresh = [](DashboardApp& app) { app.liveInfo().refresh_live_data(); };
    // Both texts are emptied first, so a text in aruba_status_var() can only have been set after
    // this point. Both status cases wait for that one.
    const auto statuses = [](DashboardApp& app) {
        app.statusLights().nfon_status_var().set(QString());
        app.statusLights().aruba_status_var().set(QString());
        app.statusLights().load_service_statuses();
    };
    // Shared by reference among the three steps of the geocoding case: prepare makes the dialog,
    // the others use it, and the end of the round deletes it. In the other cases it stays null.
    LocationDialog* dialog = nullptr;
    QElapsedTimer idle;
    const std::vector<Case> cases = {
        // The floor on this machine: the same window asking for nothing for a second.
        {"idle_window", [&idle](DashboardApp&) { idle.start(); },
         [&idle](DashboardApp&) { return idle.elapsed() >= 1000; }},
        {"ipapi", refresh,
         [](DashboardApp& app) { return liveTextIs(app.liveInfo().kp_var(), "KP-Index: "); }},
        {"ip_api", refresh,
         [](DashboardApp& app) { return liveTextIs(app.liveInfo().kp_var(), "KP-Index: "); }},
        {"weather", refresh,
         [](DashboardApp& app) { return liveTextIs(app.liveInfo().weather_var(), "°C"); }},
        {"kp", refresh, [](DashboardApp& app) { return liveTextIs(app.liveInfo().kp_var(), "KP-Index: "); }},
        {"notam", refresh, [](DashboardApp& app) { return liveTextIs(app.liveInfo().notam_var(), "aktiv"); }},
        {"nfon_status", statuses,
         [](DashboardApp& app) { return !app.statusLights().aruba_status_var().get().isEmpty(); }},
        {"aruba_status", statuses,
         [](DashboardApp& app) { return !app.statusLights().aruba_status_var().get().isEmpty(); }},
        {"update",
         [](DashboardApp& app) {
             // The callback writes a marker of its own into the version text, which the shown test
             // then waits for.
             app.updates().check_latest_version(
                 [&app] { app.updates().latest_version_var().set("geprüft"); });
         },
         [](DashboardApp& app) { return app.updates().latest_version_var().get() == "geprüft"; }},
        {"geocoding",
         [&dialog](DashboardApp&) {
             // The small answer holds a single place, so the test for more than one row in the
             // list passes only with the large one.
             dialog->findChild<QLineEdit*>(QStringLiteral("search_edit"))->setText(QStringLiteral("Berlin"));
             dialog->search();
         },
         [&dialog](DashboardApp&) { return dialog->findChild<QListWidget*>()->count() > 1; },
         [&dialog](DashboardApp& app) {
             // The dialog is up before the search starts: its first showing is not the answer's cost.
             dialog = new LocationDialog(app.rootWidget(), app.services());
             dialog->show();
             waitFor([&dialog] { return dialog->isVisible(); }, 5000);
         }},
    };
    // Named services only, when any are named.
    const QStringList only = application.arguments().mid(1);
    // Each round has its own window and program state; only the server is shared.
    for (const Case& measured : cases) {
        if (!only.isEmpty() && !only.contains(QLatin1String(measured.service)))
            continue;
        // The previous round left its service on the large answer. Without this reset, the new
        // window would already receive it among the requests of its start.
        services.setLarge(std::string());
        BenchApp bench(services.addresses());
        DashboardApp& app = *bench.app;
        // The requests of the start are answered small and shown before the large one is asked for.
        waitFor(
            [&app] {
                return liveTextIs(app.liveInfo().kp_var(), "KP-Index: ") &&
                       liveTextIs(app.liveInfo().notam_var(), "NOTAM 15 km: ") &&
                       app.updates().latestAvailable() &&
                       !app.statusLights().aruba_status_var().get().contains(QStringLiteral("geprüft"));
            },
            10000);
        if (measured.prepare)
            measured.prepare(app);
        // A fixed pause for painting and other work left over from the start or from the dialog,
        // which would otherwise count into the gap. The round goes on even if the wait for the
        // first answers ran out after 10 s.
        waitFor([] { return false; }, 300);
        // Switched right before the start, so the next request to this service is the one that
        // gets 4 MB.
        services.setLarge(measured.service);
        const double gap =
            largestTickGapMs([&] { measured.start(app); }, [&] { return measured.shown(app); });
        // One case without a result ends the whole run with 1. The texts printed show how far the
        // chain of live requests came.
        if (gap < 0) {
            LiveInfo& live = app.liveInfo();
            std::fprintf(stderr, "%s: no result within 30 s (shown: %s | %s | %s | %s)\n", measured.service,
                         qPrintable(live.location_var().get()), qPrintable(live.weather_var().get()),
                         qPrintable(live.kp_var().get()), qPrintable(live.notam_var().get()));
            return 1;
        }
        // Compared as a std::string, because == on two const char pointers would compare
        // addresses. The idle line is printed without "_4mb_answer", since no large answer was
        // involved.
        const bool idleCase = measured.service == std::string("idle_window");
        std::printf("%s%s_largest_tick_gap %.1f ms\n", measured.service, idleCase ? "" : "_4mb_answer", gap);
        // Into a pipe or file stdout is buffered in blocks; flushing lets each finished case show
        // at once and survive a later abort.
        std::fflush(stdout);
        // Deleted while its parent window still exists; the window goes at the end of the round
        // and would otherwise delete it too. Setting the pointer to null makes the delete of the
        // next round harmless.
        delete dialog;
        dialog = nullptr;
    }
    return 0;
}
