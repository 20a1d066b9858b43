// The PostgreSQL the tests use: the cluster CTest's fixture started with
// tools/pg_test_cluster.sh (its URL in QUELBIX_PG_CLUSTER_DIR/url), and a
// schema of its own for each test, dropped after it.
#pragma once

#include <atomic>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "db/storage/postgres_database.h"

namespace quelbix::server::testing {

// The fixture's URL, or empty (and a failure) when no cluster runs.
inline std::string cluster_url(const std::string& folder = QUELBIX_PG_CLUSTER_DIR) {
    std::ifstream in(folder + "/url");
    std::string url;
    std::getline(in, url);
    if (url.empty())
        ADD_FAILURE() << "no PostgreSQL cluster: start one with tools/pg_test_cluster.sh start " << folder
                      << " (ctest does, as the fixture of these tests)";
    return url;
}

// `url` with the connection's search_path set to `schema`.
inline std::string url_in_schema(const std::string& url, const std::string& schema) {
    return url + (url.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema;
}

class TestSchema {
public:
    explicit TestSchema(std::string url = cluster_url()) : admin_url_(std::move(url)) {
        static std::atomic<int> made{0};
        name_ = std::string("t").append(std::to_string(::getpid())).append("_").append(std::to_string(++made));
        if (admin_url_.empty()) return;
        sql::PostgresDatabase admin(admin_url_, 1);
        admin.read([&](sql::Connection& c) { c.script("CREATE SCHEMA " + name_); });
    }
    ~TestSchema() {
        if (admin_url_.empty()) return;
        try {
            sql::PostgresDatabase admin(admin_url_, 1);
            admin.read([&](sql::Connection& c) { c.script("DROP SCHEMA " + name_ + " CASCADE"); });
        } catch (...) {
        }
    }
    std::string url() const { return url_in_schema(admin_url_, name_); }

private:
    std::string admin_url_, name_;
};

}  // namespace quelbix::server::testing
