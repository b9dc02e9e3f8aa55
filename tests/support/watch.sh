# Sourced by the whole-program scripts that load a running zinvo and watch
# how it copes (after desktop.sh). The watchers run in the background and
# are added to pids, so they end with the script.
#   instance_socket USER         the local socket USER's program listens on for
#                                later launches, once it listens
#   ping_watch USER FILE         asks USER's program every 50 ms over that
#                                socket for an answer (an empty hand-over,
#                                which it answers from its main loop) and
#                                appends each wait in ms to FILE; a missing
#                                answer counts as 10000
#   window_watch PID FILE        appends the number of PID's shown windows to
#                                FILE every 0.2 s
#   largest FILE                 the largest number in FILE
#   partner_send TOKEN SECONDS   posts each line of stdin (an events row, JSON)
#                                as TOKEN's user, spread evenly over SECONDS

instance_socket() {  # user
  # Named after the profile's settings file, its data prefix (none) and the display.
  local hash socket
  hash=$(printf '%s||%s' "$work/$1/config/Zinvo/zinvo.ini" "$DISPLAY" | sha1sum | cut -c1-16)
  socket=${XDG_RUNTIME_DIR:-/tmp}/zinvo-$hash.sock
  wait_for 100 0.1 test -S "$socket" || return 1
  echo "$socket"
}

ping_watch() {  # user file
  local socket
  socket=$(instance_socket "$1") || return 1
  perl -MIO::Socket::UNIX -MTime::HiRes=time,sleep -e '
    my ($path, $out) = @ARGV;
    open(my $log, ">>", $out) or die;
    $log->autoflush(1);
    while (1) {
      my $t0 = time;
      my $ok = 0;
      if (my $s = IO::Socket::UNIX->new(Peer => $path)) {
        $s->timeout(10);
        print $s "end\n";
        my $line = <$s>;
        $ok = defined $line && $line =~ /^ok/;
        close $s;
      }
      printf $log "%d\n", $ok ? (time - $t0) * 1000 : 10000;
      sleep 0.05;
    }' "$socket" "$2" &
  pids+=($!)
}

window_watch() {  # pid file
  (set +e +o pipefail  # a window that goes while it is listed fails the search
  while true; do
    xdotool search --all --onlyvisible --pid "$1" 2>/dev/null | wc -l >>"$2"
    sleep 0.2
  done) &
  pids+=($!)
}

largest() { sort -n "$1" | tail -1; }

partner_send() {  # token seconds
  perl -MHTTP::Tiny -MTime::HiRes=time,sleep -e '
    my ($address, $key, $token, $seconds) = @ARGV;
    my @rows = <STDIN>;
    my $http = HTTP::Tiny->new(keep_alive => 1);
    my $start = time;
    for my $i (0 .. $#rows) {
      my $due = $start + $seconds * $i / @rows;
      sleep($due - time) if $due > time;
      my $r = $http->post("$address/rest/v1/events", {content => $rows[$i],
        headers => {"apikey" => $key, "Authorization" => "Bearer $token",
                    "Content-Type" => "application/json", "Prefer" => "return=minimal"}});
      die "row $i: $r->{status} $r->{content}\n" unless $r->{success};
    }' "$backend_address" "$backend_key" "$1" "$2"
}
