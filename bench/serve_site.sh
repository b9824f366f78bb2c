# Sourced by the site benchmarks.
# serve_folder WORK ROOT serves ROOT with nginx (daemon, pid in WORK/nginx.pid)
# on a free port of 127.0.0.1, which it leaves in PORT. Its redirects name
# no host, so that they hold through a relay (delay_proxy.py). With TLS=1 it
# serves HTTPS (HTTP/2 offered) with a certificate for 127.0.0.1 signed by a
# new authority, WORK/tls/ca.crt, which the caller has clients trust. With
# KEEPALIVE=n it closes each connection after n requests (Apache's default
# is 100), else it keeps them open. With CHUNKED=1 it sends pages without a
# length, in chunks, as pages made per request come (SSI on).
# serve_site WORK PAGES writes the generated site to WORK/site and serves it;
# SITE_ARGS holds make_site.py's shape options (none: its default shape).
serve_folder() {
  local WORK=$1 ROOT=$2
  chmod -R a+rX "$WORK"
  PORT=$(python3 -c 'import socket;s=socket.socket();s.bind(("127.0.0.1",0));print(s.getsockname()[1])')
  mkdir -p "$WORK/ng"
  local listen="127.0.0.1:$PORT"
  if [ -n "${TLS:-}" ]; then
    make_certificate "$WORK/tls"
    listen="$listen ssl http2; ssl_certificate $WORK/tls/srv.crt; ssl_certificate_key $WORK/tls/srv.key"
  fi
  cat > "$WORK/nginx.conf" <<CONF
daemon on; worker_processes 2; pid $WORK/nginx.pid; error_log $WORK/ng/error.log;
events { worker_connections 1024; }
http { access_log off; default_type text/html; keepalive_requests ${KEEPALIVE:-1000000};
  client_body_temp_path $WORK/ng/cb; proxy_temp_path $WORK/ng/p; fastcgi_temp_path $WORK/ng/f;
  uwsgi_temp_path $WORK/ng/u; scgi_temp_path $WORK/ng/s;
  types { text/html html htm; text/css css; image/png png; image/gif gif; image/jpeg jpg jpeg;
          image/svg+xml svg; application/javascript js; application/json map; text/plain txt;
          application/gzip gz; }
  server { listen $listen; absolute_redirect off; root $ROOT; ${CHUNKED:+ssi on;} } }
CONF
  /usr/sbin/nginx -p "$WORK/ng" -c "$WORK/nginx.conf"
}

# make_certificate DIR: an authority (ca.crt) and a certificate for
# 127.0.0.1 signed by it (srv.crt, srv.key), valid for a day.
make_certificate() {
  local d=$1
  mkdir -p "$d"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$d/ca.key" -out "$d/ca.crt" -days 1 \
    -subj "/CN=Quarrydex benchmark authority" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -keyout "$d/srv.key" -out "$d/srv.csr" -subj "/CN=127.0.0.1" 2>/dev/null
  printf 'subjectAltName=IP:127.0.0.1\n' > "$d/ext.cnf"
  openssl x509 -req -in "$d/srv.csr" -CA "$d/ca.crt" -CAkey "$d/ca.key" -CAcreateserial -days 1 \
    -extfile "$d/ext.cnf" -out "$d/srv.crt" 2>/dev/null
}

serve_site() {
  local WORK=$1 PAGES=$2
  # shellcheck disable=SC2086
  python3 bench/make_site.py "$WORK/site" "$PAGES" --base / ${SITE_ARGS:-}
  serve_folder "$WORK" "$WORK/site"
}
