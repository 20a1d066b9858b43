#include "web/http/failures.h"

#include <string>

#include "db/storage/sql.h"
#include "web/http/answers.h"
#include "web/http/site_address.h"

namespace quelbix::server {
namespace {

bool is_api(const Request& req) { return req.path.rfind("/api/", 0) == 0; }

std::string message_of(const Response& res) {
    switch (res.status) {
        case 404: return "not found";
        case 400:
        case 408:
        case 413:
        case 431:
        case 503:
        case 505:
            if (!res.problem.empty()) return res.problem;
            break;
        default: break;
    }
    return res.status == 413 ? "the request is larger than the server takes" : "the request could not be served";
}

}  // namespace

std::string page_security_policy(bool webassembly) {
    return std::string("default-src 'none'; script-src 'self'") + (webassembly ? " 'wasm-unsafe-eval'" : "") +
           "; connect-src 'self'; style-src 'unsafe-inline'; form-action 'self'; frame-ancestors 'none'";
}

void answer_failures(HttpServer& http, const std::string& site_path) {
    // Every answer: no sniffing, no framing, nothing loaded from elsewhere.
    // The embeddable standings set their own policy. Behind a public URL
    // with a path, the pages' links lie under it.
    http.set_post_routing_handler([site_path](const Request&, Response& res) {
        under_path(res, site_path);
        res.set_header("X-Content-Type-Options", "nosniff");
        if (!res.has_header("Content-Security-Policy"))
            res.set_header("Content-Security-Policy", page_security_policy());
        res.set_header("Referrer-Policy", "no-referrer");
    });
    // A failure in a handler: the database out of reach is 503 with a time
    // to try again; anything else a plain 500 that tells nothing of it. What
    // happened goes to the request log only.
    http.set_exception_handler([](const Request& req, Response& res, std::exception_ptr failure) {
        std::string message = "the request could not be served";
        res.status = 500;
        try {
            std::rethrow_exception(failure);
        } catch (const sql::Unavailable& e) {
            res.status = 503;
            message = "the league's database is out of reach; try again shortly";
            res.set_header("Retry-After", "5");
            res.problem = e.what();
        } catch (const std::exception& e) {
            res.problem = e.what();
        } catch (...) {
            res.problem = "a failure that is not an exception";
        }
        if (is_api(req))
            error_answer(res, res.status, message);
        else
            message_answer(res, res.status, res.status == 503 ? "Unavailable" : "Failure", {message});
    });
    // Unknown paths and refused requests still get an answer that says so.
    http.set_error_handler([](const Request& req, Response& res) {
        if (!res.body.empty()) return;
        const std::string message = message_of(res);
        if (res.status == 503 && !res.has_header("Retry-After")) res.set_header("Retry-After", "5");
        if (is_api(req))
            error_answer(res, res.status, message);
        else
            message_answer(res, res.status, message, {message});
    });
}

}  // namespace quelbix::server
