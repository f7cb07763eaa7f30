#!/usr/bin/env bash
# Starts or stops the services the tests use: a PostgreSQL server, CUPS with a PDF
# printer, and an SMTP sink, all on loopback. `start` writes $DIR/env with the
# variables the tests read; it reuses services that are already up. `stop` ends
# only what `start` of this same DIR started.
set -uo pipefail
DIR=${GR_SERVICES_DIR:-/tmp/gr-services}
PG_PORT=${GR_TEST_PG_PORT:-55432}
SMTP_PORT=${GR_TEST_SMTP_PORT:-2525}
PGBIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)

wait_for() { # seconds, command...
  local n=$(( $1 * 10 )); shift
  for ((i = 0; i < n; i++)); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

start_pg() {
  if [ -n "$PGBIN" ] && "$PGBIN/pg_isready" -h 127.0.0.1 -p "$PG_PORT" >/dev/null 2>&1; then
    echo "services: PostgreSQL already up on $PG_PORT"; return 0
  fi
  [ -n "$PGBIN" ] || { echo "services: PostgreSQL not installed"; return 1; }
  mkdir -p "$DIR/pg"; chown postgres: "$DIR/pg" 2>/dev/null; chmod 700 "$DIR/pg"
  local as=(); [ "$(id -u)" -eq 0 ] && as=(runuser -u postgres --)
  if [ ! -f "$DIR/pg/data/PG_VERSION" ]; then
    "${as[@]}" "$PGBIN/initdb" -D "$DIR/pg/data" -U postgres -A trust >"$DIR/pg-initdb.log" 2>&1 || {
      echo "services: initdb failed"; cat "$DIR/pg-initdb.log"; return 1; }
  fi
  "${as[@]}" "$PGBIN/pg_ctl" -D "$DIR/pg/data" -l "$DIR/pg/log" -t 30 \
    -o "-p $PG_PORT -k $DIR/pg -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200" -w start \
    >/dev/null || { echo "services: PostgreSQL did not start"; tail -20 "$DIR/pg/log"; return 1; }
  touch "$DIR/started-pg"
  echo "services: PostgreSQL on 127.0.0.1:$PG_PORT"
}

start_cups() {
  command -v cupsd >/dev/null || { echo "services: CUPS not installed"; return 1; }
  mkdir -p "$DIR/cups-pdf"; chmod 1777 "$DIR/cups-pdf"
  if [ -f /etc/cups/cups-pdf.conf ] && ! grep -q "^Out $DIR/cups-pdf\$" /etc/cups/cups-pdf.conf; then
    sed -i '/^Out /d' /etc/cups/cups-pdf.conf
    echo "Out $DIR/cups-pdf" >>/etc/cups/cups-pdf.conf
  fi
  if ! lpstat -r 2>/dev/null | grep -q "is running"; then
    (cupsd -f >"$DIR/cupsd.log" 2>&1 &)
    wait_for 20 sh -c 'lpstat -r | grep -q "is running"' || { echo "services: cupsd did not start"; return 1; }
    touch "$DIR/started-cups"
  fi
  if ! lpstat -p PDF >/dev/null 2>&1; then
    lpadmin -p PDF -E -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd >/dev/null 2>&1 \
      || lpadmin -p PDF -E -v cups-pdf:/ -m raw >/dev/null 2>&1 \
      || { echo "services: could not add the PDF printer"; return 1; }
    cupsenable PDF 2>/dev/null; cupsaccept PDF 2>/dev/null
  fi
  echo "services: CUPS with printer PDF writing to $DIR/cups-pdf"
}

start_smtp() {
  mkdir -p "$DIR/mail/tmp" "$DIR/mail/new" "$DIR/mail/cur" # Maildir: the sink does not make these
  if wait_for 1 bash -c "exec 3<>/dev/tcp/127.0.0.1/$SMTP_PORT"; then
    echo "services: SMTP sink already up on $SMTP_PORT"; return 0
  fi
  (/usr/bin/python3 -m aiosmtpd -n -l "127.0.0.1:$SMTP_PORT" -c aiosmtpd.handlers.Mailbox "$DIR/mail" \
     >"$DIR/smtp.log" 2>&1 & echo $! >"$DIR/smtp.pid")
  wait_for 20 bash -c "exec 3<>/dev/tcp/127.0.0.1/$SMTP_PORT" || { echo "services: SMTP sink did not start"; cat "$DIR/smtp.log"; return 1; }
  touch "$DIR/started-smtp"
  echo "services: SMTP sink on 127.0.0.1:$SMTP_PORT storing in $DIR/mail"
}

case "${1:-}" in
  start)
    mkdir -p "$DIR"; chmod 755 "$DIR"
    mkdir -p "$DIR/xdg"; chmod 700 "$DIR/xdg"
    {
      echo "export XDG_RUNTIME_DIR=$DIR/xdg"
      start_pg >&2 && echo "export GR_TEST_PG_HOST=127.0.0.1 GR_TEST_PG_PORT=$PG_PORT GR_TEST_PG_USER=postgres"
      start_cups >&2 && echo "export GR_TEST_PRINTER=PDF GR_TEST_PRINT_DIR=$DIR/cups-pdf"
      start_smtp >&2 && echo "export GR_TEST_SMTP_HOST=127.0.0.1 GR_TEST_SMTP_PORT=$SMTP_PORT GR_TEST_SMTP_DIR=$DIR/mail"
    } >"$DIR/env"
    ;;
  stop)
    if [ -f "$DIR/started-pg" ]; then
      as=(); [ "$(id -u)" -eq 0 ] && as=(runuser -u postgres --)
      "${as[@]}" "$PGBIN/pg_ctl" -D "$DIR/pg/data" -m fast -t 30 stop >/dev/null 2>&1; rm -f "$DIR/started-pg"
    fi
    if [ -f "$DIR/started-smtp" ]; then kill "$(cat "$DIR/smtp.pid")" 2>/dev/null; rm -f "$DIR/started-smtp"; fi
    if [ -f "$DIR/started-cups" ]; then pkill -x cupsd 2>/dev/null; rm -f "$DIR/started-cups"; fi
    ;;
  *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
