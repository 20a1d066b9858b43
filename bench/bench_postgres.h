// A throw-away PostgreSQL cluster for as long as a bench runs, started and
// stopped with tools/pg_test_cluster.sh; when none can be started, error()
// says why and the PostgreSQL rows are skipped.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace quelbix::bench {

namespace fs = std::filesystem;

class Cluster {
public:
    explicit Cluster(fs::path folder) : folder_(std::move(folder)) {
        const std::string command = "bash " QUELBIX_PG_CLUSTER_SCRIPT " start " + folder_.string() + " > " +
                                    (folder_.string() + ".log") + " 2>&1";
        if (std::system(command.c_str()) != 0) {
            error_ = "no PostgreSQL cluster could be started (tools/pg_test_cluster.sh; see " + folder_.string() +
                     ".log): the PostgreSQL rows are skipped";
            return;
        }
        std::ifstream in(folder_ / "url");
        std::getline(in, url_);
        started_ = true;
    }
    ~Cluster() {
        if (started_)
            std::system(("bash " QUELBIX_PG_CLUSTER_SCRIPT " stop " + folder_.string() + " > /dev/null 2>&1").c_str());
        fs::remove_all(folder_);
        fs::remove(folder_.string() + ".log");
    }
    const std::string& url() const { return url_; }
    const std::string& error() const { return error_; }

private:
    fs::path folder_;
    bool started_ = false;
    std::string url_, error_;
};

}  // namespace quelbix::bench
