#include "web/http/router.h"

#include <stdexcept>

namespace quelbix::server {

void Router::add(const std::string& method, const std::string& pattern, httplib::Server::Handler handler) {
    if (method == "GET")
        http_.Get(pattern, std::move(handler));
    else if (method == "POST")
        http_.Post(pattern, std::move(handler));
    else
        throw std::logic_error("no route of the method " + method);
    routes_.push_back({method, pattern});
}

}  // namespace quelbix::server
