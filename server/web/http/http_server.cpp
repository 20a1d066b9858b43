/*
 * Serves HTTP/1.0 and 1.1 over Boost.Beast. State holds the io_context, acceptor, routes, worker
 * pool and the lists of open and idle connections; each accepted socket becomes a Connection on
 * its own strand that moves through phases: head, body, handling, writing, then idle for the next
 * request or lingering before it closes. Routes marked to run in the pool run there and post their
 * answer back to the connection's strand. bind must come before listen_after_bind, which blocks
 * running the I/O threads; stop() posts begin_stop, which closes the acceptor, tells each
 * connection to stop and after stop_time closes whatever is left.
 */
#include "web/http/http_server.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "web/http/form_parsing.h"
#include "web/http/request.h"
#include "web/http/request_log.h"

namespace quelbix::server {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

// Passed to parse_multipart, which refuses a body with more parts than this.
constexpr std::size_t max_form_parts = 100;
// Lingering ends after this time or once more than linger_bytes have been read and dropped.
constexpr auto linger_time = std::chrono::seconds(2);  // reading what a refused client still sends
constexpr std::size_t linger_bytes = 1u << 20;

std::string_view view(beast::string_view s) { return {s.data(), s.size()}; }

// Whole MiB or KiB when the size is an exact multiple: 1048576 gives "1 MiB", 1536 KiB stays "1536
// KiB"; otherwise above 1 MiB one decimal, truncated, so 1572865 gives "1.5 MiB"; else plain
// bytes, as "3000 bytes".
std::string size_text(std::size_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
    if (bytes >= (1u << 20))
        return std::to_string((bytes * 10 >> 20) / 10) + "." + std::to_string((bytes * 10 >> 20) % 10) + " MiB";
    return std::to_string(bytes) + " bytes";
}

// A client that went away or a socket closed or cancelled here: such connections are closed with
// no answer and no 400.
bool quiet_end(const beast::error_code& ec) {
    return ec == http::error::end_of_stream || ec == net::error::eof || ec == net::error::connection_reset ||
           ec == net::error::operation_aborted || ec == net::error::bad_descriptor || ec == net::error::broken_pipe;
}

// Repeats after partial writes; on an error the rest of the line is dropped silently.
void write_to_stderr(std::string_view line) {
    while (!line.empty()) {
        const ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
        if (n <= 0) return;
        line.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

class Connection;

// Shared through shared_ptr by the server, each connection and each queued handler, so it lives as
// long as any of them.
struct HttpServer::State : std::enable_shared_from_this<HttpServer::State> {
    // settings is declared before ioc, so it is already set when its threads value is passed to
    // the io_context as a concurrency hint.
    explicit State(HttpSettings s) : settings(std::move(s)), ioc(settings.threads) {}

    HttpSettings settings;
    RouteTable routes;
    ExceptionHandler on_exception;
    Handler on_error, on_answer;

    net::io_context ioc;
    // Handlers that may wait run here, not on the threads that read and
    // write (Runs::in_pool).
    std::unique_ptr<net::thread_pool> pool;
    // listen_after_bind waits for this to reach 0 before it calls the stop clean.
    std::atomic<int> busy{0};  // handlers running in the pool
    std::optional<tcp::acceptor> acceptor;
    std::optional<net::steady_timer> retry_timer, stop_timer;
    std::atomic<bool> stopping{false};
    // Set only by listen_after_bind; stop() before it marks the server as stopping but posts
    // nothing.
    bool serving = false;  // under `mutex`

    // The open connections, and those waiting for their next request,
    // longest waiting first.
    std::mutex mutex;
    // Weak pointers, so the lists never keep a connection alive; each connection erases its own
    // entries through the iterators it keeps.
    std::list<std::weak_ptr<Connection>> open;
    std::list<std::weak_ptr<Connection>> idle;

    // Each log line goes to settings.log when one is set, else straight to standard error.
    void log(const RequestLogEntry& entry) {
        const std::string line = request_log_line(entry, std::chrono::system_clock::now());
        if (settings.log)
            settings.log(line);
        else
            write_to_stderr(line);
    }

    void accept();
    void begin_stop();
    // Whether a new connection may be served: at the cap, the connection
    // that has waited longest for its next request is closed to make room;
    // false when none waits.
    bool make_room();
    void forget_if_stopped();
};

class Connection : public std::enable_shared_from_this<Connection> {
public:
    // The buffer's size limit is max_head plus 64 KiB; going over it while reading a head is
    // answered as 431.
    Connection(std::shared_ptr<HttpServer::State> server, tcp::socket socket)
        : server_(std::move(server)), stream_(std::move(socket)), buffer_(server_->settings.max_head + (64u << 10)) {}

    // Leaves both lists under the lock, then lets a stopping server see whether this was the last
    // connection.
    ~Connection() {
        {
            std::lock_guard lock(server_->mutex);
            if (registered_) server_->open.erase(open_at_);
            if (idle_) server_->idle.erase(idle_at_);
        }
        server_->forget_if_stopped();
    }

    // Registered in `open` first, so a begin_stop running from now on sees and stops it.
    void start() {
        {
            std::lock_guard lock(server_->mutex);
            open_at_ = server_->open.insert(server_->open.end(), weak_from_this());
            registered_ = true;
        }
        beast::error_code ignored;
        stream_.socket().set_option(tcp::no_delay(true), ignored);
        const tcp::endpoint peer = stream_.socket().remote_endpoint(ignored);
        // remote_ stays empty when the peer's address cannot be read.
        remote_ = ignored ? std::string() : peer.address().to_string();
        // Checked after registering, so a connection accepted while the server began stopping is
        // closed at once.
        if (server_->stopping) return close();
        // A new connection's head is timed from its opening: one that sends
        // nothing is closed as one that sends slowly.
        stream_.expires_after(server_->settings.head_time);
        read_head();
    }

    // The server is stopping (on the connection's strand).
    void on_stop() {
        // Idle and head-reading connections have no request under way and are just closed.
        switch (phase_) {
            case Phase::idle:
            case Phase::head: return close();
            case Phase::body: {
                // The rest of the body is not waited for: the read is cancelled
                // and the request refused whole (on_body), so that it can be
                // sent again.
                refused_for_stop_ = true;
                beast::error_code ignored;
                stream_.socket().cancel(ignored);
                return;
            }
            // Handling, writing, lingering or closed: answer() sees stopping and sends the answer
            // without keep-alive, and the connection then lingers and closes.
            default: return;  // answered, then closed
        }
    }

    // Closed to make room for another (on the connection's strand).
    void on_evicted() {
        // Only while still idle: if its next request arrived first, it goes on serving it.
        if (phase_ == Phase::idle) close();
    }

    void force_close() { close(); }

    net::any_io_executor executor() { return stream_.get_executor(); }

private:
    enum class Phase { head, body, handling, writing, idle, lingering, closed };

    const HttpSettings& settings() const { return server_->settings; }

    // Each request starts from a fresh parser and drops the previous request and response;
    // eager(false) stops the parser at the end of the head.
    void read_head() {
        phase_ = Phase::head;
        request_.reset();
        response_.reset();
        head_parser_.emplace();
        head_parser_->header_limit(static_cast<std::uint32_t>(settings().max_head));
        head_parser_->eager(false);
        // The body's bound is its route's, set once the head is read.
        head_parser_->body_limit(boost::none);
        http::async_read_header(stream_, buffer_, *head_parser_,
                                beast::bind_front_handler(&Connection::on_head, shared_from_this()));
    }

    void on_head(beast::error_code ec, std::size_t) {
        if (ec == beast::error::timeout) {
            // A timeout before any byte closes quietly; a head cut off midway is logged as 408 and
            // closed without an answer.
            if (!head_parser_->got_some()) return close();
            return give_up(408, "the request's head did not arrive within " + seconds_text(settings().head_time));
        }
        // The parser's header limit and the buffer's own limit both mean a head too large; the
        // connection is not kept after the 431.
        if (ec == http::error::header_limit || ec == http::error::buffer_overflow)
            return refuse(
                431, "the request's head is larger than the server takes: at most " + size_text(settings().max_head),
                false);
        // Any error before the first byte, or a quiet end, closes without an answer.
        if (ec && (quiet_end(ec) || !head_parser_->got_some())) return close();
        if (ec) return refuse(400, "the request could not be read (" + ec.message() + ")", false);

        const auto& head = head_parser_->get();
        request_ = std::make_unique<Request>();
        Request& req = *request_;
        req.method = std::string(view(head.method_string()));
        req.target = std::string(view(head.target()));
        const std::size_t question = req.target.find('?');
        // The path is decoded with '+' kept as it is; the query decodes '+' as a blank, and fields
        // past its 1000 are dropped without a refusal.
        req.path = url_decoded(std::string_view(req.target).substr(0, question), false);
        if (question != std::string::npos)
            parse_urlencoded(std::string_view(req.target).substr(question + 1), req.params);
        std::size_t lines = 0;
        for (const auto& field : head) {
            ++lines;
            req.headers.emplace(std::string(view(field.name_string())), std::string(view(field.value())));
        }
        req.remote_addr = remote_;
        req.client = forwarded_client(remote_, req.header_values("X-Forwarded-For"), settings().trusted_proxy);
        // Checked only after the request is filled in, so the refusal's log line has the method,
        // path and client.
        if (lines > settings().max_header_lines)
            return refuse(431,
                          "the request's head is larger than the server takes: at most " +
                              std::to_string(settings().max_header_lines) + " header lines",
                          false);
        if (head.version() != 11 && head.version() != 10)
            return refuse(505, "only HTTP/1.1 and HTTP/1.0 are served", false);

        // With no route the default BodyLimit applies; the body is still read and run_handler then
        // answers 404.
        route_ = server_->routes.find(req.method, req.path, &req.matches);
        limit_ = route_ ? route_->limit : BodyLimit{};
        const auto declared = head_parser_->content_length();
        // A declared length over the limit is refused before any body is read; a chunked body over
        // it fails later with body_limit in on_body.
        if (declared && *declared > limit_.bytes) return refuse_too_large();

        // The body parser takes over the head parser's state, and the bytes already in buffer_ are
        // read on from where the head ended.
        body_parser_.emplace(std::move(*head_parser_));
        head_parser_.reset();
        body_parser_->body_limit(limit_.bytes);
        phase_ = Phase::body;
        stream_.expires_after(settings().body_time);
        // No Content-Length and no chunked body: nothing to read, so on to on_body at once.
        if (body_parser_->is_done()) return on_body({}, 0);
        const std::string expect = req.get_header_value("Expect");
        // Only the exact value 100-continue, in any case, gets the interim answer; the string is
        // static so its bytes outlive the asynchronous write.
        if (expect.size() == 12 && beast::iequals(expect, "100-continue")) {
            static const std::string go_on = "HTTP/1.1 100 Continue\r\n\r\n";
            net::async_write(stream_, net::buffer(go_on),
                             [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                 if (ec) return self->close();
                                 self->read_body();
                             });
            return;
        }
        read_body();
    }

    void read_body() {
        http::async_read(stream_, buffer_, *body_parser_,
                         beast::bind_front_handler(&Connection::on_body, shared_from_this()));
    }

    void on_body(beast::error_code ec, std::size_t) {
        // body_limit is looked at first, so an oversized body gets 413 rather than 400.
        if (ec == http::error::body_limit) return refuse_too_large();
        if (ec == beast::error::timeout)
            return give_up(408, "the request's body did not arrive within " + seconds_text(settings().body_time));
        // Before the error check: the cancel from on_stop ends the read with an error that would
        // otherwise be a silent 400, and here it becomes an answer of 503.
        if (refused_for_stop_) return refuse(503, "the server is stopping; send the request again shortly", false);
        if (ec) return give_up(400, "the request's body was cut short (" + ec.message() + ")");
        Request& req = *request_;
        req.body = std::move(body_parser_->get().body());
        // Keep-alive as the request's version and Connection header ask for it.
        keep_alive_ = body_parser_->get().keep_alive();
        body_parser_.reset();
        // A form that cannot be read is 400, but the connection stays open when the client asked
        // for that.
        if (const std::string error = read_form(req); !error.empty())
            return refuse(400, "the form could not be read: " + error, keep_alive_);
        handle();
    }

    // The urlencoded or multipart form a request's body holds.
    static std::string read_form(Request& req) {
        const std::string type = req.get_header_value("Content-Type");
        // Compares only the first 33 characters, the length of that type, so parameters such as
        // charset after it are still accepted.
        if (beast::iequals(std::string_view(type).substr(0, 33), "application/x-www-form-urlencoded")) {
            Params fields;
            if (!parse_urlencoded(req.body, fields)) return "too many fields";
            for (const auto& [name, value] : fields) {
                // urlencoded fields join the query's fields in params and are kept alone in form.
                req.params.emplace(name, value);
                req.form.emplace(name, value);
            }
            return {};
        }
        if (const std::optional<std::string> boundary = multipart_boundary(type)) {
            if (std::string error = parse_multipart(req.body, *boundary, req.files, max_form_parts); !error.empty())
                return error;
            for (const auto& [name, part] : req.files)
                if (part.filename.empty() && part.content_type.empty()) req.form.emplace(name, part.content);
        }
        return {};
    }

    void handle() {
        phase_ = Phase::handling;
        // No deadline while a handler runs, so a slow handler does not time out the socket.
        stream_.expires_never();
        start_ = Clock::now();
        // No route, or a route that runs at once: the handler runs on this I/O thread.
        if (!route_ || route_->runs == Runs::at_once) return answer(run_handler(), start_, keep_alive_);
        // On the pool; the answer is written back on the connection's own
        // strand. The guard keeps the I/O threads running meanwhile.
        ++server_->busy;
        // The work guard keeps ioc.run() from returning while the handler runs, so the posted
        // answer still finds a thread.
        net::post(*server_->pool, [self = shared_from_this(), work = net::make_work_guard(server_->ioc)]() mutable {
            Response res = self->run_handler();
            net::post(self->stream_.get_executor(), [self, res = std::move(res), work = std::move(work)]() mutable {
                self->answer(std::move(res), self->start_, self->keep_alive_);
            });
            // Decremented only after the answer is posted, so the waiting in listen_after_bind
            // cannot see 0 before it is queued.
            --self->server_->busy;
        });
    }

    Response run_handler() {
        Request& req = *request_;
        Response res;
        if (!route_) {
            res.status = 404;
            return res;
        }
        try {
            route_->handler(req, res);
            // A handler that leaves the status at -1 answers 200.
            if (res.status == -1) res.status = 200;
        } catch (...) {
            // Whatever the handler set before throwing is dropped, so on_exception starts from a
            // blank 500.
            res = Response();
            res.status = 500;
            if (server_->on_exception) server_->on_exception(req, res, std::current_exception());
        }
        return res;
    }

    // A request the server refuses itself, with the reason in `problem`.
    void refuse(int status, std::string problem, bool keep_alive) {
        Response res;
        res.status = status;
        res.problem = std::move(problem);
        // A refusal while reading the head comes before any Request exists; this bare one gives
        // the answer and its log the peer's address as client, with no forwarded address.
        if (!request_) {
            request_ = std::make_unique<Request>();
            request_->remote_addr = remote_;
            request_->client = remote_;
        }
        head_parser_.reset();
        body_parser_.reset();
        answer(std::move(res), Clock::now(), keep_alive);
    }

    void refuse_too_large() {
        refuse(
            413,
            "the request is larger than the server takes: at most " + size_text(limit_.bytes) + " for " + limit_.what,
            false);
    }

    // A client too slow or gone: logged, and the connection closed without
    // an answer it would not read.
    void give_up(int status, const std::string& why) {
        const Request* req = request_.get();
        // Logged with the status it would have had, though nothing is sent.
        server_->log({req ? req->client : remote_, req ? req->method : "", req ? req->path : "", status, 0, 0, why});
        close();
    }

    void answer(Response res, Clock::time_point start, bool keep_alive) {
        Request& req = *request_;
        // on_error fills in failures (status 400 and up), on_answer then runs for every answer,
        // and 429 gets a default Retry-After of 60.
        if (res.status >= 400 && server_->on_error) server_->on_error(req, res);
        if (server_->on_answer) server_->on_answer(req, res);
        if (res.status == 429 && !res.has_header("Retry-After")) res.set_header("Retry-After", "60");
        // Once the server is stopping, every answer closes its connection.
        keep_alive = keep_alive && !server_->stopping;

        // Answers are always written as HTTP/1.1.
        response_.emplace(static_cast<http::status>(res.status), 11);
        auto& r = *response_;
        for (const auto& [name, value] : res.headers) r.insert(name, value);
        // 1xx, 204 and 304 carry no body; HEAD gets the length its body would have, without the
        // body, and both log a size of 0.
        const bool no_body = res.status == 304 || res.status == 204 || res.status < 200;
        log_entry_ = {
            req.client, req.method, req.path, res.status, 0, no_body || req.method == "HEAD" ? 0 : res.body.size(), {}};
        error_text_ = std::move(res.problem);
        if (!no_body) {
            if (req.method == "HEAD") {
                r.content_length(res.body.size());
            } else {
                r.body() = std::move(res.body);
                r.prepare_payload();
            }
        }
        r.keep_alive(keep_alive);
        keep_alive_ = keep_alive;
        start_ = start;
        phase_ = Phase::writing;
        stream_.expires_after(settings().write_time);
        // The response is a member, so it lives until the asynchronous write has finished.
        http::async_write(stream_, r, beast::bind_front_handler(&Connection::on_write, shared_from_this()));
    }

    void on_write(beast::error_code ec, std::size_t) {
        // Timed from handle() for a handled request, or from the refusal for one the server
        // refused.
        log_entry_.ms = std::chrono::duration<double, std::milli>(Clock::now() - start_).count();
        log_entry_.error = error_text_;
        server_->log(log_entry_);
        response_.reset();
        request_.reset();
        if (ec) return close();
        // An answer that closes is followed by lingering rather than an immediate close.
        if (!keep_alive_ || server_->stopping) return linger();
        // Pipelined bytes already in the buffer go straight to parsing, with no idle wait.
        if (buffer_.size() > 0) {  // the next request came with this one
            stream_.expires_after(settings().head_time);
            return read_head();
        }
        wait_for_next();
    }

    // A kept connection waits for the first byte of its next request.
    void wait_for_next() {
        phase_ = Phase::idle;
        std::shared_ptr<Connection> evicted;
        {
            std::lock_guard lock(server_->mutex);
            // At the idle cap the longest waiter is taken off the list and its flag cleared under
            // the lock, so it never erases that entry itself; its close runs on its own strand.
            if (server_->idle.size() >= settings().max_idle && !server_->idle.empty()) {
                evicted = server_->idle.front().lock();
                server_->idle.pop_front();
                if (evicted) evicted->idle_ = false;
            }
            idle_at_ = server_->idle.insert(server_->idle.end(), weak_from_this());
            idle_ = true;
        }
        if (evicted) net::post(evicted->executor(), [evicted] { evicted->on_evicted(); });
        stream_.expires_after(settings().idle_time);
        // Any first byte within idle_time is committed to the buffer, and read_head parses from
        // there.
        stream_.async_read_some(buffer_.prepare(4096),
                                [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                    self->leave_idle();
                                    // A phase other than idle here means the connection was closed
                                    // meanwhile.
                                    if (ec || self->phase_ != Phase::idle) return self->close();
                                    self->buffer_.commit(n);
                                    self->stream_.expires_after(self->settings().head_time);
                                    self->read_head();
                                });
    }

    void leave_idle() {
        std::lock_guard lock(server_->mutex);
        // idle_ keeps an entry removed by an eviction from being erased a second time.
        if (idle_) server_->idle.erase(idle_at_);
        idle_ = false;
    }

    // After an answer that closes the connection: no more is sent, and what
    // the client still sends (the rest of a refused body) is read and
    // dropped for a moment, so that the answer is not lost to a reset.
    void linger() {
        phase_ = Phase::lingering;
        beast::error_code ignored;
        // Only the sending side is shut, so the client sees the end of the answer while what it
        // still sends is read.
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        buffer_.clear();
        stream_.expires_after(linger_time);
        drain();
    }

    void drain() {
        stream_.async_read_some(buffer_.prepare(16384),
                                [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                    self->drained_ += n;
                                    self->buffer_.clear();
                                    // The client's own close, the 2 s deadline or more than 1 MiB
                                    // read ends the lingering.
                                    if (ec || self->drained_ > linger_bytes) return self->close();
                                    self->drain();
                                });
    }

    void close() {
        // Calling it again does nothing.
        if (phase_ == Phase::closed) return;
        phase_ = Phase::closed;
        leave_idle();
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.close();
    }

    // 30000 ms gives "30 s", 1500 ms gives "1500 ms".
    static std::string seconds_text(std::chrono::milliseconds d) {
        return d.count() % 1000 == 0 ? std::to_string(d.count() / 1000) + " s" : std::to_string(d.count()) + " ms";
    }

    std::shared_ptr<HttpServer::State> server_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::string remote_;
    Phase phase_ = Phase::head;
    std::optional<http::request_parser<http::empty_body>> head_parser_;
    std::optional<http::request_parser<http::string_body>> body_parser_;
    std::unique_ptr<Request> request_;
    const Route* route_ = nullptr;
    BodyLimit limit_;
    bool keep_alive_ = false;
    std::optional<http::response<http::string_body>> response_;
    RequestLogEntry log_entry_;
    std::string error_text_;
    Clock::time_point start_;
    std::size_t drained_ = 0;
    // registered_ tells the destructor whether there is an entry in open to erase.
    bool registered_ = false, idle_ = false, refused_for_stop_ = false;
    std::list<std::weak_ptr<Connection>>::iterator open_at_, idle_at_;
};

void HttpServer::State::accept() {
    // Each connection gets a strand of its own, so the handlers of one socket never run at once.
    acceptor->async_accept(net::make_strand(ioc),
                           [self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
                               // While stopping, a socket accepted now is dropped and closes with
                               // it, and no further accept is started.
                               if (self->stopping) return;
                               if (ec) {
                                   if (ec == net::error::operation_aborted) return;
                                   // Out of file descriptors and the like: a moment's pause, not
                                   // a loop that spins.
                                   self->retry_timer->expires_after(std::chrono::milliseconds(50));
                                   self->retry_timer->async_wait([self](beast::error_code e) {
                                       if (!e) self->accept();
                                   });
                                   return;
                               }
                               // When make_room gives false, the socket is dropped and so closed;
                               // accepting goes on either way.
                               if (self->make_room()) std::make_shared<Connection>(self, std::move(socket))->start();
                               self->accept();
                           });
}

bool HttpServer::State::make_room() {
    std::shared_ptr<Connection> evicted;
    {
        std::lock_guard lock(mutex);
        // Under the cap there is room; otherwise idle entries are popped until one is still alive,
        // and expired ones are discarded.
        if (open.size() < settings.max_connections) return true;
        while (!idle.empty() && !evicted) {
            evicted = idle.front().lock();
            idle.pop_front();
        }
        if (!evicted) return false;
    }
    // The evicted connection closes on its own strand later, so the open count may stand above the
    // cap for a moment.
    net::post(evicted->executor(), [evicted] { evicted->force_close(); });
    return true;
}

// Runs on the io_context, posted there by stop().
void HttpServer::State::begin_stop() {
    beast::error_code ignored;
    if (acceptor) acceptor->close(ignored);
    if (retry_timer) retry_timer->cancel();
    std::vector<std::shared_ptr<Connection>> all;
    {
        std::lock_guard lock(mutex);
        for (const auto& w : open)
            if (auto c = w.lock()) all.push_back(std::move(c));
    }
    // Copies are taken under the lock and on_stop is posted outside it, on each connection's own
    // strand.
    for (const auto& c : all) net::post(c->executor(), [c] { c->on_stop(); });
    // Cancelled by forget_if_stopped once every connection is gone; a cancelled wait returns
    // without closing anything.
    stop_timer->expires_after(settings.stop_time);
    stop_timer->async_wait([self = shared_from_this()](beast::error_code ec) {
        if (ec) return;
        // Past the deadline: whatever is still open is closed.
        std::vector<std::shared_ptr<Connection>> left;
        {
            std::lock_guard lock(self->mutex);
            for (const auto& w : self->open)
                if (auto c = w.lock()) left.push_back(std::move(c));
        }
        for (const auto& c : left) net::post(c->executor(), [c] { c->force_close(); });
    });
    // This function's references are released before the check, so they do not keep connections
    // alive.
    all.clear();
    forget_if_stopped();
}

void HttpServer::State::forget_if_stopped() {
    if (!stopping) return;
    bool none;
    {
        std::lock_guard lock(mutex);
        // An expired entry counts as gone, like one its destructor has already erased.
        none = open.empty() || std::all_of(open.begin(), open.end(), [](const auto& w) { return w.expired(); });
    }
    // With the acceptor closed and the timer cancelled, the io_context runs out of work and each
    // run() returns.
    if (none && stop_timer) net::post(ioc, [self = shared_from_this()] { self->stop_timer->cancel(); });
}

HttpServer::HttpServer(HttpSettings settings) : state_(std::make_shared<State>(std::move(settings))) {}

HttpServer::~HttpServer() { stop(); }

HttpSettings& HttpServer::settings() { return state_->settings; }
RouteTable& HttpServer::routes() { return state_->routes; }
void HttpServer::set_exception_handler(ExceptionHandler handler) { state_->on_exception = std::move(handler); }
void HttpServer::set_error_handler(Handler handler) { state_->on_error = std::move(handler); }
void HttpServer::set_post_routing_handler(Handler handler) { state_->on_answer = std::move(handler); }

// Resolves the host with a numeric port and uses the first address found; returns the port bound
// (the chosen one when port is 0) or -1 with the reason in error. The timers are created here, so
// bind must come before serving.
int HttpServer::bind(const std::string& host, int port, std::string& error) {
    State& s = *state_;
    beast::error_code ec;
    tcp::resolver resolver(s.ioc);
    const auto found =
        resolver.resolve(host, std::to_string(port), tcp::resolver::passive | tcp::resolver::numeric_service, ec);
    if (ec || found.empty()) {
        error = "no such address";
        return -1;
    }
    const tcp::endpoint endpoint = *found.begin();
    tcp::acceptor acceptor(s.ioc);
    acceptor.open(endpoint.protocol(), ec);
    // SO_REUSEADDR lets a restarted server bind while the old one's
    // connections linger; it never lets two servers share the port (no
    // SO_REUSEPORT).
    if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(s.settings.backlog, ec);
    if (ec) {
        error = ec == net::error::address_in_use ? std::string("in use") : ec.message();
        return -1;
    }
    const int bound = acceptor.local_endpoint().port();
    s.acceptor.emplace(std::move(acceptor));
    s.retry_timer.emplace(s.ioc);
    s.stop_timer.emplace(s.ioc);
    return bound;
}

// Port 0 lets the system choose; returns that port, or -1.
int HttpServer::bind_to_any_port(const std::string& host) {
    std::string error;
    return bind(host, 0, error);
}

bool HttpServer::bind_to_port(const std::string& host, int port) {
    std::string error;
    return bind(host, port, error) > 0;
}

bool HttpServer::listen_after_bind() {
    const std::shared_ptr<State> s = state_;
    {
        std::lock_guard lock(s->mutex);
        // Not bound, or stop() came first: returns true at once without serving.
        if (!s->acceptor || s->stopping) return true;
        s->serving = true;
    }
    // The pool has settings.threads threads, at least 1.
    s->pool = std::make_unique<net::thread_pool>(static_cast<std::size_t>(std::max(1, s->settings.threads)));
    s->accept();
    // If stop() came before, its work is queued and runs first thing.
    struct Threads {
        std::mutex mutex;
        std::condition_variable ended;
        std::vector<bool> done;
    };
    // I/O threads are settings.io_threads, or else the core count with at least 2.
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    const int count = s->settings.io_threads > 0 ? s->settings.io_threads : static_cast<int>(cores);
    auto threads = std::make_shared<Threads>();
    threads->done.assign(static_cast<std::size_t>(count), false);
    std::vector<std::thread> io;
    for (int i = 0; i < count; ++i)
        io.emplace_back([s, threads, i] {
            s->ioc.run();
            std::lock_guard lock(threads->mutex);
            threads->done[static_cast<std::size_t>(i)] = true;
            threads->ended.notify_all();
        });
    std::unique_lock lock(threads->mutex);
    auto all_done = [&] {
        return s->busy == 0 && std::all_of(threads->done.begin(), threads->done.end(), [](bool d) { return d; });
    };
    std::optional<Clock::time_point> deadline;
    // Waits in steps of 50 ms; once stopping is seen, the wait ends at stop_time plus 500 ms at
    // the latest.
    while (!all_done()) {
        threads->ended.wait_for(lock, std::chrono::milliseconds(50));
        if (s->stopping && !deadline) deadline = Clock::now() + s->settings.stop_time + std::chrono::milliseconds(500);
        if (deadline && Clock::now() > *deadline) break;
    }
    // Clean only when every I/O thread ended and no pool handler is running.
    const bool clean = all_done();
    for (std::size_t i = 0; i < io.size(); ++i) {
        if (threads->done[i]) {
            lock.unlock();
            io[i].join();
            lock.lock();
        } else {
            io[i].detach();  // waits for a handler that does not end: left to the process's end
        }
    }
    if (clean)
        s->pool->join();
    else
        (void)s->pool.release();  // its threads are in handlers that do not end
    return clean;
}

void HttpServer::stop() {
    const std::shared_ptr<State> s = state_;
    {
        std::lock_guard lock(s->mutex);
        // exchange lets only the first call through; before serving, stopping is still set, so a
        // later listen_after_bind returns at once.
        if (s->stopping.exchange(true) || !s->serving) return;
    }
    net::post(s->ioc, [s] { s->begin_stop(); });
}

}  // namespace quelbix::server
