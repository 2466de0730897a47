#!/usr/bin/env bash
# Serves https on 127.0.0.1 with OpenSSL on the build machine, for
# https_test.exe under Wine: an authority of the test's own, a certificate
# for "localhost" only signed by it, and a second authority nobody trusts.
# Usage: https_test.sh TEST_EXE WORK_DIR
set -euo pipefail
test_exe=$1
work=$2
rm -rf "$work"
mkdir -p "$work/www/api/v1"
cd "$work"

authority() {  # NAME
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=vemlo test $1" \
    -keyout "$1.key" -out "$1.pem" 2>/dev/null
}
authority ca
authority other
openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout server.key -out server.csr 2>/dev/null
printf 'subjectAltName=DNS:localhost\n' >server.ext
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile server.ext \
  -out server.pem 2>/dev/null
# The file is the whole answer, its head included (-HTTP).
body='{"via":"https"}'
printf 'HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: %d\r\nConnection: close\r\n\r\n%s' \
  "${#body}" "$body" >www/api/v1/me

# Port 0: the server picks a free one and names it in its first lines.
(cd www && exec openssl s_server -accept 127.0.0.1:0 -cert ../server.pem -key ../server.key -HTTP) \
  </dev/null >server.log 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT
port=""
for _ in $(seq 600); do
  port=$(sed -n 's/^ACCEPT 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' server.log)
  [ -n "$port" ] && break
  sleep 0.1
done
if [ -z "$port" ]; then
  cat server.log >&2
  echo "https_test: the server did not start" >&2
  exit 1
fi

windows_path() { printf 'Z:%s' "${1//\//\\}"; }
VEMLO_HTTPS_PORT=$port VEMLO_TEST_CA=$(windows_path "$work/ca.pem") VEMLO_OTHER_CA=$(windows_path "$work/other.pem") \
  wine "$test_exe"
