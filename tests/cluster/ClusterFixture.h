#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "db/DbTestSupport.h"
#include "db/UniConnection.h"
#include "support/TempDir.h"

namespace corvina::test {

// The three-node cluster that scripts/services/galera.sh starts, from the settings it prints.
struct TClusterSettings {
  std::string Host;
  std::vector<int> Ports;  // node 1, 2, 3
  std::string User;
  std::string Password;
  std::string Schema;
  std::string ServicesDir;
};

inline bool LoadClusterSettings(TClusterSettings& settings) {
  const char* names[] = {"CORVINA_CLUSTER_HOST",     "CORVINA_CLUSTER_PORTS",  "CORVINA_CLUSTER_USER",
                         "CORVINA_CLUSTER_PASSWORD", "CORVINA_CLUSTER_SCHEMA", "CORVINA_CLUSTER_SERVICES_DIR"};
  std::vector<std::string> values;
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return false;
    values.emplace_back(value);
  }
  settings.Host = values[0];
  std::istringstream ports(values[1]);
  for (std::string port; std::getline(ports, port, ',');) settings.Ports.push_back(std::atoi(port.c_str()));
  settings.User = values[2];
  settings.Password = values[3];
  settings.Schema = values[4];
  settings.ServicesDir = values[5];
  return settings.Ports.size() == 3;
}

// Tests against the cluster. Run by hand without it they are skipped; in CI (CI=true) a missing
// cluster is a failure, as scripts/test.sh always starts it.
class ClusterFixture : public ::testing::Test {
 protected:
  static constexpr int kNodes = 3;

  void SetUp() override {
    if (!LoadClusterSettings(Cluster)) {
      const char* ci = std::getenv("CI");
      const std::string how =
          "The test cluster is not configured. Start it with\n"
          "  eval \"$(bash scripts/services/galera.sh start)\"\n"
          "or run everything with scripts/test.sh.";
      if (ci != nullptr && std::string(ci) == "true") FAIL() << how;
      GTEST_SKIP() << how;
    }
    for (int node = 0; node < kNodes; ++node) {
      Nodes.push_back(std::make_unique<TUniConnection>());
      Configure(*Nodes.back(), node);
      Node(node);
    }
  }

  // "host:port" of each node, in node order.
  std::vector<std::string> NodeAddresses() const {
    std::vector<std::string> addresses;
    for (const int port : Cluster.Ports) addresses.push_back(Cluster.Host + ":" + std::to_string(port));
    return addresses;
  }

  void Configure(TUniConnection& connection, int node) const {
    connection.SetServer(Cluster.Host);
    connection.SetPort(Cluster.Ports[static_cast<std::size_t>(node)]);
    connection.SetUsername(Cluster.User);
    connection.SetPassword(Cluster.Password);
    connection.SetDatabase(Cluster.Schema);
  }

  // The connection to a node, opened again when it was closed (the node was stopped).
  TUniConnection& Node(int node) {
    TUniConnection& connection = *Nodes[static_cast<std::size_t>(node)];
    if (!connection.Connected()) {
      connection.Connect();
      // Statements wait until the node has applied everything committed anywhere before them.
      connection.ExecSQL("set session wsrep_sync_wait = 15");
    }
    return connection;
  }

  // The [TargetDB] section of a session that loads through one node.
  std::string TargetDB(int node) const {
    return "[TargetDB]\r\nServer=" + Cluster.Host +
           "\r\nPort=" + std::to_string(Cluster.Ports[static_cast<std::size_t>(node)]) +
           "\r\nUsername=" + Cluster.User + "\r\nPassword=" + Cluster.Password +
           "\r\nPasswordEncrypted=0\r\nDatabase=" + Cluster.Schema + "\r\nUseSSH=0\r\n";
  }

  // What one node holds of a table: its row count and a checksum over its rows in key order.
  std::string NodeChecksum(int node, const std::string& table, const std::string& columns) {
    return Scalar(Node(node), "select concat(count(*), '/', coalesce(sum(crc32(concat_ws('|', " + columns +
                                  "))), 0)) from `" + table + "`");
  }

  // Every node's checksum, in node order.
  std::vector<std::string> NodeChecksums(const std::string& table, const std::string& columns) {
    std::vector<std::string> sums;
    for (int node = 0; node < kNodes; ++node) sums.push_back(NodeChecksum(node, table, columns));
    return sums;
  }

  // galera.sh halt N / revive N (node counted from 0 here, from 1 by the script).
  void NodeService(const std::string& command, int node) {
    const std::string script = std::string(CORVINA_EXAMPLES) + "/../scripts/services/galera.sh";
    const std::string out = Dir.File("service.out");
    const std::string line = "CORVINA_SERVICES_DIR='" + Cluster.ServicesDir + "' bash '" + script + "' " + command +
                             " " + std::to_string(node + 1) + " > '" + out + "' 2>&1";
    ASSERT_EQ(std::system(line.c_str()), 0) << command << ": " << TempDir::Read(out);
  }

  TClusterSettings Cluster;
  std::vector<std::unique_ptr<TUniConnection>> Nodes;
  TempDir Dir;
};

}  // namespace corvina::test
