#include "web/http/failures.h"

#include <cstdio>
#include <string>

#include "db/storage/sql.h"
#include "web/http/answers.h"
#include "web/http/site_address.h"

namespace quelbix::server {
namespace {

bool is_api(const httplib::Request& req) { return req.path.rfind("/api/", 0) == 0; }

}  // namespace

std::string page_security_policy(bool webassembly) {
    return std::string("default-src 'none'; script-src 'self'") + (webassembly ? " 'wasm-unsafe-eval'" : "") +
           "; connect-src 'self'; style-src 'unsafe-inline'; form-action 'self'; frame-ancestors 'none'";
}

void answer_failures(httplib::Server& http, const std::string& site_path) {
    // Every answer: no sniffing, no framing, nothing loaded from elsewhere.
    // The embeddable standings set their own policy. Behind a public URL
    // with a path, the pages' links lie under it.
    http.set_post_routing_handler([site_path](const httplib::Request&, httplib::Response& res) {
        under_path(res, site_path);
        res.set_header("X-Content-Type-Options", "nosniff");
        if (!res.has_header("Content-Security-Policy"))
            res.set_header("Content-Security-Policy", page_security_policy());
        res.set_header("Referrer-Policy", "no-referrer");
    });
    // A failure in a handler: the database out of reach is 503 with a time
    // to try again; anything else a plain 500 that tells nothing of it.
    http.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr failure) {
        std::string message = "the request could not be served";
        res.status = 500;
        try {
            std::rethrow_exception(failure);
        } catch (const sql::Unavailable& e) {
            res.status = 503;
            message = "the league's database is out of reach; try again shortly";
            res.set_header("Retry-After", "5");
            std::fprintf(stderr, "%s %s 503 (%s)\n", req.method.c_str(), req.path.c_str(), e.what());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s %s 500 (%s)\n", req.method.c_str(), req.path.c_str(), e.what());
        } catch (...) {
            std::fprintf(stderr, "%s %s 500\n", req.method.c_str(), req.path.c_str());
        }
        if (is_api(req))
            error_answer(res, res.status, message);
        else
            message_answer(res, res.status, res.status == 503 ? "Unavailable" : "Failure", {message});
    });
    // Unknown paths and failures still get an answer that says so.
    http.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        if (!res.body.empty()) return;
        std::fprintf(stderr, "%s %s %d\n", req.method.c_str(), req.path.c_str(), res.status);
        const std::string message = res.status == 413   ? "the request is larger than the server takes"
                                    : res.status == 404 ? "not found"
                                                        : "the request could not be served";
        if (is_api(req))
            error_answer(res, res.status, message);
        else
            message_answer(res, res.status, message, {message});
    });
}

}  // namespace quelbix::server
