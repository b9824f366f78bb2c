# Sourced by the site benchmarks.
# serve_folder WORK ROOT serves ROOT with nginx (daemon, pid in WORK/nginx.pid)
# on a free port of 127.0.0.1, which it leaves in PORT. Its redirects name
# no host, so that they hold through a relay (delay_proxy.py).
# serve_site WORK PAGES writes the generated site to WORK/site and serves it;
# SITE_ARGS holds make_site.py's shape options (none: its default shape).
serve_folder() {
  local WORK=$1 ROOT=$2
  chmod -R a+rX "$WORK"
  PORT=$(python3 -c 'import socket;s=socket.socket();s.bind(("127.0.0.1",0));print(s.getsockname()[1])')
  mkdir -p "$WORK/ng"
  cat > "$WORK/nginx.conf" <<CONF
daemon on; worker_processes 2; pid $WORK/nginx.pid; error_log $WORK/ng/error.log;
events { worker_connections 1024; }
http { access_log off; default_type text/html; keepalive_requests 1000000;
  client_body_temp_path $WORK/ng/cb; proxy_temp_path $WORK/ng/p; fastcgi_temp_path $WORK/ng/f;
  uwsgi_temp_path $WORK/ng/u; scgi_temp_path $WORK/ng/s;
  types { text/html html htm; text/css css; image/png png; image/gif gif; image/jpeg jpg jpeg;
          image/svg+xml svg; application/javascript js; application/json map; text/plain txt;
          application/gzip gz; }
  server { listen 127.0.0.1:$PORT; absolute_redirect off; root $ROOT; } }
CONF
  /usr/sbin/nginx -p "$WORK/ng" -c "$WORK/nginx.conf"
}

serve_site() {
  local WORK=$1 PAGES=$2
  # shellcheck disable=SC2086
  python3 bench/make_site.py "$WORK/site" "$PAGES" --base / ${SITE_ARGS:-}
  serve_folder "$WORK" "$WORK/site"
}
