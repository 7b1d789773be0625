# Sourced by the server benchmarks. throwaway_cluster [MAX_CONNECTIONS]
# starts a cluster of the script's own (scripts/pg-cluster.sh), stopped and
# removed when the script ends, and sets KV_SERVER to its connection string
# and KV_CLUSTER_DIR to a private folder beside it for scratch files.
throwaway_cluster() {
  local scripts
  scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  KV_CLUSTER_DIR=$(mktemp -d)
  # shellcheck disable=SC2064 # the paths are fixed now
  trap "bash '$scripts/pg-cluster.sh' stop '$KV_CLUSTER_DIR' >/dev/null; rm -rf '$KV_CLUSTER_DIR'" EXIT
  bash "$scripts/pg-cluster.sh" start "$KV_CLUSTER_DIR" "${1:-100}" >/dev/null
  KV_SERVER=$(cat "$KV_CLUSTER_DIR/conninfo")
}
