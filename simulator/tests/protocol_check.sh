#!/usr/bin/env bash
# Outside check of quorvane-sim: drives the service methods with curl the way the client's protocol
# describes them (envelope {"d": ...}, objects and arrays as JSON text inside "d", exact member names,
# /Date(ms)/ dates, "total"/"data" paging, the "0" marker of a missing session, the result codes the
# client turns into messages) and reports every reply that does not match.
#   protocol_check.sh QUORVANE_SIM_BINARY
set -u

SIM=${1:?usage: protocol_check.sh QUORVANE_SIM_BINARY}
for tool in curl jq perl; do
    command -v "$tool" >/dev/null || { echo "protocol_check: $tool is missing" >&2; exit 2; }
done

T=$(mktemp -d)
SIM_PID=
cleanup() {
    if [ -n "$SIM_PID" ]; then
        kill -TERM "$SIM_PID" 2>/dev/null
        wait "$SIM_PID" 2>/dev/null
    fi
    rm -rf "$T"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

"$SIM" --port 0 --sms-delay 100-200 >"$T/sim.out" 2>"$T/sim.err" &
SIM_PID=$!
PORT=
for _ in $(seq 1 100); do
    first=$(head -n 1 "$T/sim.out" 2>/dev/null)
    if [[ $first =~ ^listening\ on\ 127\.0\.0\.1:([0-9]+)$ ]]; then
        PORT=${BASH_REMATCH[1]}
        break
    fi
    kill -0 "$SIM_PID" 2>/dev/null || break
    sleep 0.05
done
[ -n "$PORT" ] || { echo "protocol_check: the simulator did not start" >&2; cat "$T/sim.err" >&2; exit 2; }
BASE="http://127.0.0.1:$PORT"

FAILS=0
CHECKS=0
SECTION=
section() { SECTION=$1; }
pass() { CHECKS=$((CHECKS + 1)); }
fail() {
    CHECKS=$((CHECKS + 1))
    FAILS=$((FAILS + 1))
    echo "FAIL [$SECTION] $1"
    [ -s "$T/r" ] && echo "     reply: $(head -c 400 "$T/r")"
}
check() { # condition-exit-status message
    if [ "$1" -eq 0 ]; then pass; else fail "$2"; fi
}
eq() { # actual expected message
    if [ "$1" == "$2" ]; then pass; else fail "$3: got '$1', expected '$2'"; fi
}

# The client's two readings of a JSON value.
JQLIB='
def ir: if type == "number" then
          (if . == floor then . else (floor) as $f | (. - $f) as $r
             | if $r == 0.5 then (if ($f % 2) == 0 then $f else $f + 1 end) elif $r > 0.5 then $f + 1 else $f end end)
        elif type == "string" then (if test("^[+-]?[0-9]+$") then tonumber else 0 end)
        elif . == true then 1 else 0 end;
def tr: if type == "string" then . elif type == "null" then "" elif type == "number" or type == "boolean"
        then tostring else tojson end;
def isdate: type == "string" and test("^/Date\\(-?[0-9]+\\)/$");
'
q() { jq -r "$JQLIB $1" "$T/r"; }     # jq program over the last reply
qi() { jq -r "$JQLIB $1" "$T/inner"; } # jq program over the last inner JSON text

JAR="$T/jar.demo001"
# rpc METHOD BODY [extra curl args]: POST like the service client, checks HTTP status, content type and envelope.
rpc() {
    local method=$1 body=$2
    shift 2
    local status
    status=$(curl -sS -o "$T/r" -D "$T/h" -w '%{http_code}' -X POST \
        -H 'Content-Type: application/json;charset=utf-8' --data-binary "$body" \
        -b "$JAR" -c "$JAR" "$@" "$BASE/webservice.asmx/$method")
    [ "$status" = 200 ] || { fail "$method: HTTP status $status"; return 1; }
    grep -qi '^content-type: *application/json' "$T/h" || fail "$method: content type is not JSON"
    grep -qi '^content-type:.*charset=utf-8' "$T/h" || fail "$method: content type declares no UTF-8"
    if ! jq -e 'type == "object" and (keys == ["d"])' "$T/r" >/dev/null 2>&1; then
        fail "$method: reply is not the envelope {\"d\": ...}"
        return 1
    fi
    pass
}
# poster METHOD BODY COOKIE: POST like the background poster ("WebService.asmx/", raw Set-Cookie as Cookie).
poster() {
    local status
    status=$(curl -sS -o "$T/r" -D "$T/h" -w '%{http_code}' -X POST \
        -H 'Content-Type: application/json;charset=utf-8' -H "Cookie: $3" --data-binary "$2" \
        "$BASE/WebService.asmx/$1")
    [ "$status" = 200 ] || { fail "$1 (poster): HTTP status $status"; return 1; }
    jq -e 'type == "object" and has("d")' "$T/r" >/dev/null 2>&1 || { fail "$1 (poster): no envelope"; return 1; }
    pass
}
dint() { q '.d | ir'; }
dtext() { q '.d | tr'; }
# inner KIND: "d" must be a string holding a JSON object (or array); writes it to $T/inner.
inner() {
    local kind=${1:-object}
    if ! jq -e --arg k "$kind" '(.d | type) == "string" and ((.d | fromjson | type) == $k)' "$T/r" >/dev/null 2>&1
    then
        fail "\"d\" is not a JSON text of an $kind"
        echo 'null' >"$T/inner"
        return 1
    fi
    jq -r '.d' "$T/r" >"$T/inner"
    pass
}
code() { inner object && qi '.code | ir'; }
login() { # user password jar -> raw Set-Cookie text in $COOKIE
    JAR=$3
    rm -f "$JAR"
    rpc CheckLogin "{\"name\":\"$1\",\"pwd\":\"$2\",\"Sign\":\"0\"}"
    eq "$(dint)" 1 "CheckLogin $1"
    COOKIE=$(sed -n 's/^[Ss]et-[Cc]ookie: *//p' "$T/h" | head -n 1 | tr -d '\r')
    [ -n "$COOKIE" ] && pass || fail "CheckLogin $1 sets no cookie"
}
num() { awk -v a="$1" 'BEGIN { printf "%.2f", a + 0 }'; }
add() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a + b }'; }
sub() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a - b }'; }
# The client percent-decodes a "GetMsg" reply as a whole before it reads the JSON.
pdecode() {
    perl -e 'use Encode; local $/; my $s = <STDIN>;
        $s =~ s/%(?:[uU]([0-9A-Fa-f]{4})|([0-9A-Fa-f]{2}))/defined $1 ? encode("UTF-8", chr(hex $1)) : chr(hex $2)/ge;
        print $s;'
}
userinfo() { # field of GetUserInfo for the current jar
    rpc GetUserInfo "" && inner object >/dev/null && qi ".$1 | tr"
}

########################################################################## pages
section pages
first=$(curl -sS "$BASE/check.txt" | head -n 1 | tr -d '\r')
eq "$first" "OK" "check.txt first line"
vs=$(curl -sS -o "$T/r" -w '%{http_code}' "$BASE/version.aspx?sign=client,1.0%7Cupdate,1.0")
eq "$vs" 200 "version.aspx status"
items=$(tr '`' ' ' <"$T/r" | wc -w)
[ "$items" -lt 2 ] && pass || fail "version.aspx offers an update by default"
eq "$(curl -sS -o /dev/null -w '%{http_code}' "$BASE/info/client.html")" 200 "notice page"
eq "$(curl -sS -o /dev/null -w '%{http_code}' "$BASE/info%5Cclient.html")" 200 "notice page as info\\client.html"
eq "$(curl -sS -o /dev/null -w '%{http_code}' "$BASE/htm.aspx?id=34")" 200 "download page"

########################################################################## no session
section marker
JAR="$T/jar.none"
for m in GetUserInfo; do rpc $m "" && eq "$(dtext)" 0 "$m without session"; done
rpc GetProvince '{"Pno":"1"}' && eq "$(dtext)" 0 "GetProvince without session"
rpc GetCity '{"Pno":"1"}' && eq "$(dtext)" 0 "GetCity without session"
rpc GetPros_User '{"Pno":"1","size":"30","pname":"","id":"","type":"0","protype":"","promode":""}' &&
    eq "$(dtext)" 0 "GetPros_User without session"
ADJ='{"Pno":"1","size":"20","itype":"0","Time":"","endtime":"","keywords":""}'
for m in GetAdjPros GetMyAdj GetMsgRecord MySpend Deposit CarPer WithDraw GetMyPer; do
    rpc $m "$ADJ" && eq "$(dtext)" 0 "$m without session"
done
rpc DisposeNum '{"mobile":"13800000000"}' && eq "$(dtext)" 0 "DisposeNum without session"
rpc PayToUsers '{"toUsers":"demo002","ToMoney":"1","SafePwd":"safe123456"}' && eq "$(dint)" -2 "PayToUsers without session"
rpc GetUserInfo "" -H 'Cookie: QVSESSION=00000000000000000000000000000000' && eq "$(dtext)" 0 "GetUserInfo, stale cookie"

########################################################################## log-in
section login
JAR="$T/jar.bad"
rpc CheckLogin '{"name":"demo001","pwd":"wrong-pass","Sign":"0"}' && [ "$(dint)" != 1 ] && pass || fail "wrong password logs in"
grep -qi '^set-cookie' "$T/h" && fail "refused log-in sets a cookie" || pass
rpc CheckLogin '{"name":"nobody-here","pwd":"demo123456","Sign":"0"}' && [ "$(dint)" != 1 ] && pass || fail "unknown user logs in"
rpc CheckLogin '{"name":"x\"y'"'"' OR 1=1 --","pwd":"\" OR \"1\"=\"1","Sign":"0"}' && [ "$(dint)" != 1 ] && pass ||
    fail "quotes in the name log in"
login dealer001 demo123456 "$T/jar.dealer"
DEALER_COOKIE=$COOKIE
login demo002 demo123456 "$T/jar.demo002"
D2_COOKIE=$COOKIE
login demo001 demo123456 "$T/jar.demo001"
D1_COOKIE=$COOKIE
# The poster's log-in mode looks for a "1" in the raw reply.
grep -q 1 "$T/r" && pass || fail "log-in reply holds no \"1\""
rpc GetUserInfo "" -H "Cookie: $D1_COOKIE" -b /dev/null && inner object >/dev/null && pass

########################################################################## user information
section userinfo
JAR="$T/jar.demo001"
rpc GetUserInfo ""
if inner object; then
    for m in Money LockMoney MyLevel Point PhoneNum QQ EMail Phone KCredit UserType Type; do
        qi "has(\"$m\")" | grep -q true && pass || fail "GetUserInfo lacks member \"$m\""
    done
    eq "$(qi '.UserType | ir')" 0 "demo001 UserType"
    eq "$(qi '.Type | ir')" 1 "demo001 Type"
    eq "$(num "$(qi '.Money | tr')")" 100.00 "demo001 Money"
    eq "$(qi '.PhoneNum | tr')" 10 "demo001 PhoneNum"
    eq "$(qi '.Point | tr')" 20 "demo001 Point"
    D1_EMAIL=$(qi '.EMail | tr')
fi
JAR="$T/jar.dealer"
rpc GetUserInfo "" && inner object && {
    eq "$(qi '.UserType | ir')" 1 "dealer001 UserType"
    eq "$(num "$(qi '.KCredit | tr')")" 150.00 "dealer001 KCredit"
    eq "$(num "$(qi '.Money | tr')")" 50.00 "dealer001 Money"
    [[ $(qi '.KCredit | tr') =~ ^[0-9]+$ ]] && pass || fail "a whole commission is not sent as a whole number"
}
JAR="$T/jar.demo002"
rpc GetUserInfo "" && inner object && {
    eq "$(num "$(qi '.Money | tr')")" 0.50 "demo002 Money"
    eq "$(qi '.Type | ir')" 2 "demo002 Type (balance too low)"
    eq "$(qi '.Point | tr')" 5 "demo002 Point"
}
JAR="$T/jar.demo001"

########################################################################## areas
section areas
rpc GetProvince '{"Pno":"1"}'
inner array && {
    n=$(qi 'length')
    [ "$n" -ge 2 ] && pass || fail "fewer than two provinces"
    eq "$(qi '[.[] | has("ID") and has("InfoName")] | all')" true "province members ID, InfoName"
    PROV=$(qi '.[] | select(.InfoName == "广东") | .ID | tr')
    [ -n "$PROV" ] || PROV=$(qi '.[0].ID | tr')
}
rpc GetCity "{\"Pno\":\"$PROV\"}"
inner array && {
    [ "$(qi 'length')" -ge 2 ] && pass || fail "province $PROV has fewer than two cities"
    eq "$(qi '[.[] | has("ID") and has("InfoName")] | all')" true "city members ID, InfoName"
    CITY=$(qi '.[0].ID | tr')
}

########################################################################## projects and favourites
section projects
LIST() { echo "{\"Pno\":\"$1\",\"size\":\"$2\",\"pname\":\"$3\",\"id\":\"\",\"type\":\"$4\",\"protype\":\"$5\",\"promode\":\"\"}"; }
rpc GetPros_User "$(LIST 1 30 '' 0 '')"
inner object && {
    TOTAL=$(qi '.total | ir')
    [ "$TOTAL" -ge 60 ] && pass || fail "fewer than 60 projects ($TOTAL)"
    eq "$(qi '.data | length')" 30 "page size 30"
    eq "$(qi '[.data[] | [has("PID","PName","Protype","Cost","PUrl","State","RecvMob","Info","IsCollect")] | all] | all')" \
        true "project members"
    eq "$(qi '[.data[].Protype | tr] | unique | map(select(. != "0" and . != "1" and . != "2")) | length')" 0 "type codes"
}
LAST=$(((TOTAL + 29) / 30))
rpc GetPros_User "$(LIST $LAST 30 '' 0 '')" && inner object && eq "$(qi '.data | length')" $((TOTAL - (LAST - 1) * 30)) "last page"
rpc GetPros_User "$(LIST 1 200 '' 0 '')" && inner object
cp "$T/inner" "$T/allpros"
states=$(jq -r '[.data[].State] | unique | join(",")' "$T/allpros")
[[ $states == *正常* ]] && pass || fail "no project in state 正常"
jq -e '[.data[] | select(.State != "正常")] | length > 0' "$T/allpros" >/dev/null && pass || fail "every project is 正常"
for t in 0 1 2; do
    jq -e --arg t "$t" '[.data[] | select(.Protype == $t)] | length > 0' "$T/allpros" >/dev/null && pass ||
        fail "no project of type $t"
    rpc GetPros_User "$(LIST 1 200 '' 0 $t)" && inner object &&
        eq "$(qi "[.data[] | (.Protype | tr) == \"$t\"] | all")" true "type filter $t"
done
SEND_PID=$(jq -r '[.data[] | select(.Protype != "0" and .State == "正常" and .RecvMob != "")][0].PID' "$T/allpros")
SEND_RECV=$(jq -r --arg p "$SEND_PID" '.data[] | select(.PID == $p) | .RecvMob | split(",")[0]' "$T/allpros")
RECV_PID=$(jq -r '[.data[] | select(.Protype == "0" and .State == "正常")][0].PID' "$T/allpros")
RECV_COST=$(jq -r --arg p "$RECV_PID" '.data[] | select(.PID == $p) | .Cost' "$T/allpros")
BAD_PID=$(jq -r '[.data[] | select(.State != "正常")][0].PID' "$T/allpros")
NAME=$(jq -r '.data[0].PName' "$T/allpros")
rpc GetPros_User "$(LIST 1 30 "$NAME" 0 '')" && inner object &&
    eq "$(qi "[.data[] | .PName | contains(\"$NAME\")] | all and length > 0")" true "name search"
# The code page asks with an empty type and gets the favourites; the list page's favourite filter is "1".
for ty in '' 1; do
    rpc GetPros_User "$(LIST 1 200 '' "$ty" '')" && inner object && {
        [ "$(qi '.total | ir')" -ge 1 ] && pass || fail "no favourites (type '$ty')"
        eq "$(qi '[.data[] | (.IsCollect | ir) == 1] | all')" true "favourites only (type '$ty')"
    }
done
FAV_NEW=$(jq -r '[.data[] | select((.IsCollect | tonumber? // 0) != 1 and .State == "正常")][0].PID' "$T/allpros")
rpc CollePro "{\"PID\":\"$FAV_NEW\"}" && eq "$(dint)" 1 "CollePro"
rpc GetPros_User "$(LIST 1 200 '' 1 '')" && inner object &&
    eq "$(qi "[.data[] | select(.PID == \"$FAV_NEW\")] | length")" 1 "new favourite listed"
rpc DelMyPro "{\"PID\":\"$FAV_NEW\"}" && eq "$(dint)" 1 "DelMyPro"
rpc DelMyPro "{\"PID\":\"$FAV_NEW\"}" && [ "$(dint)" != 1 ] && pass || fail "DelMyPro of a non-favourite succeeds"
rpc CollePro '{"PID":"99999999"}' && [ "$(dint)" != 1 ] && pass || fail "CollePro of an unknown project succeeds"
rpc Add_Project '{"pro_name":"检查项目'$$'","pro_address":"http://example.org","pro_msg":"【检查】验证码123456","pro_info":"说明","pro_count":"1","protype":"0","recvdata":"","cost":""}' &&
    eq "$(dint)" 1 "Add_Project"
rpc Add_Project "{\"pro_name\":\"$NAME\",\"pro_address\":\"\",\"pro_msg\":\"\",\"pro_info\":\"\",\"pro_count\":\"1\",\"protype\":\"0\",\"recvdata\":\"\",\"cost\":\"\"}" &&
    eq "$(dint)" -3 "Add_Project with an existing name"

########################################################################## renting with filters
section renting
MOB() { # pid block mobienum cr pr cy way size
    echo "{\"o\":\"0\",\"pid\":\"$1\",\"block\":\"$2\",\"mobienum\":\"$3\",\"cr\":\"$4\",\"pr\":\"$5\",\"cy\":\"$6\",\"way\":\"$7\",\"size\":\"$8\"}"
}
release_all() { # numbers separated by ";"
    local n
    for n in ${1//;/ }; do rpc DisposeNum "{\"mobile\":\"$n\"}" >/dev/null; done
}
rent() { # body -> numbers in RET (or empty), code in RCODE
    RET=
    rpc GetMobileNum "$1" || return 1
    RCODE=$(code)
    [ "$RCODE" = 0 ] && RET=$(qi '.data | tr')
    return 0
}
prefix_ok() { # operator number
    local p=${2:0:3}
    case $1 in
    1) [[ " 133 149 153 173 177 180 181 189 190 191 193 199 " == *" $p "* ]] ;;
    2) [[ " 134 135 136 137 138 139 147 150 151 152 157 158 159 172 178 182 183 184 187 188 195 197 198 " == *" $p "* ]] ;;
    3) [[ " 130 131 132 145 155 156 166 167 175 176 185 186 196 " == *" $p "* ]] ;;
    4) [[ " 170 171 162 165 167 " == *" $p "* ]] ;;
    esac
}
before_money=$(userinfo Money)
before_lock=$(userinfo LockMoney)
rent "$(MOB "$RECV_PID" 0 '' 0 0 0 0 1)"
eq "$RCODE" 0 "GetMobileNum, no filter"
eq "$(qi '[has("data","money","lockmoney")] | all')" true "GetMobileNum members data, money, lockmoney"
[[ $RET =~ ^1[0-9]{10}$ ]] && pass || fail "rented number '$RET' is not a mobile number"
eq "$(num "$(qi '.lockmoney | tr')")" "$(add "$before_lock" "$RECV_COST")" "lockmoney after renting"
eq "$(num "$(qi '.money | tr')")" "$(num "$before_money")" "money after renting"
FIRST=$RET
release_all "$FIRST"
for cr in 1 2 3 4; do
    rent "$(MOB "$RECV_PID" 0 '' $cr 0 0 0 3)"
    eq "$RCODE" 0 "operator $cr"
    for n in ${RET//;/ }; do prefix_ok $cr "$n" && pass || fail "number $n is not of operator $cr"; done
    release_all "$RET"
done
# The numbers of one city with way 0 and with way 1 never overlap; the city's numbers belong to its province.
rent "$(MOB "$RECV_PID" 0 '' 0 "$PROV" "$CITY" 0 10)"
eq "$RCODE" 0 "province and city, way 0"
CITY_SET=" ${RET//;/ } "
release_all "$RET"
[[ $RET == *";"* ]] && pass || fail "size 10 in one city gave a single number"
for _ in 1 2 3; do
    rent "$(MOB "$RECV_PID" 0 '' 0 "$PROV" "$CITY" 1 10)"
    eq "$RCODE" 0 "province and city, way 1"
    for n in ${RET//;/ }; do [[ $CITY_SET == *" $n "* ]] && fail "way 1 gave $n of the chosen city" || pass; done
    release_all "$RET"
done
rent "$(MOB "$RECV_PID" 0 '' 0 "$PROV" 0 0 10)"
eq "$RCODE" 0 "province only"
PROV_SET=" ${RET//;/ } "
release_all "$RET"
for _ in 1 2 3; do
    rent "$(MOB "$RECV_PID" 0 '' 0 "$PROV" 0 1 10)"
    for n in ${RET//;/ }; do [[ $PROV_SET == *" $n "* ]] && fail "way 1 gave $n of the chosen province" || pass; done
    release_all "$RET"
done
rent "$(MOB "$RECV_PID" 0 "$FIRST" 0 0 0 0 1)"
eq "$RCODE/$RET" "0/$FIRST" "a wanted number"
rent "$(MOB "$RECV_PID" 0 "$FIRST" 0 0 0 0 1)"
eq "$RCODE" -7 "a wanted number the caller holds"
JAR="$T/jar.dealer"
rent "$(MOB "$RECV_PID" 0 "$FIRST" 0 0 0 0 1)"
eq "$RCODE" -5 "a wanted number another user holds"
JAR="$T/jar.demo001"
release_all "$FIRST"
rent "$(MOB "$RECV_PID" 0 19999999999 0 0 0 0 1)"
eq "$RCODE" -6 "an unknown wanted number"
rent "$(MOB "$RECV_PID" 0 18902201001 0 0 0 0 1)"
eq "$RCODE" -9 "the number the service holds back"
rent "$(MOB 99999999 0 '' 0 0 0 0 1)"
eq "$RCODE" -3 "an unknown project"
rent "$(MOB "$BAD_PID" 0 '' 0 0 0 0 1)"
eq "$RCODE" -3 "a project not 正常"
rent "$(MOB "$RECV_PID" 0 '' 0 987 0 0 1)"
eq "$RCODE" -4 "no number in the area"
JAR="$T/jar.demo002"
EXP_PID=$(jq -r '[.data[] | select(.Protype == "0" and .State == "正常" and ((.Cost | tonumber) > 0.5))][0].PID' "$T/allpros")
rent "$(MOB "$EXP_PID" 0 '' 0 0 0 0 1)"
eq "$RCODE" -8 "balance too low"
JAR="$T/jar.demo001"
rent "$(MOB "$RECV_PID" 0 '' 0 0 0 0 10)"
eq "$RCODE" 0 "ten numbers"
TEN=$RET
eq "$(tr ';' '\n' <<<"$TEN" | sort -u | wc -l)" 10 "ten different numbers"
rent "$(MOB "$RECV_PID" 0 '' 0 0 0 0 1)"
eq "$RCODE" -2 "the number limit"
rpc DisposeNum "{\"mobile\":\"${TEN%%;*}\"}" && eq "$(code)" 0 "DisposeNum"
eq "$(qi '[has("money","lockmoney")] | all')" true "DisposeNum members money, lockmoney"
rpc DisposeNum "{\"mobile\":\"${TEN%%;*}\"}" && [ "$(code)" != 0 ] && pass || fail "second release succeeds"
release_all "$TEN"
eq "$(num "$(userinfo LockMoney)")" "$(num "$before_lock")" "locked amount after releasing all"

########################################################################## polling for the SMS
section sms
poll() { # pid number -> inner code in PCODE, text in PTEXT; raw reply must be ASCII
    poster GetMsg "{\"o\":\"1\",\"pid\":\"$1\",\"mobienum\":\"$2\"}" "$D1_COOKIE" || return 1
    LC_ALL=C grep -q '[^ -~]' "$T/r" && fail "GetMsg reply carries raw non-ASCII bytes"
    pdecode <"$T/r" >"$T/r.dec"
    if ! jq -e '(.d | type) == "string" and ((.d | fromjson | type) == "object")' "$T/r.dec" >/dev/null 2>&1; then
        fail "GetMsg: decoded reply is not {\"d\": JSON text of an object}"
        return 1
    fi
    jq -r '.d' "$T/r.dec" >"$T/inner"
    PCODE=$(qi '.code | ir')
    PTEXT=$(qi '.data | tr')
}
wait_sms() { # pid number -> 0 when an SMS arrived within ~6 s
    for _ in $(seq 1 60); do
        poll "$1" "$2" || return 1
        [ "$PCODE" = 0 ] && return 0
        sleep 0.1
    done
    return 1
}
is_han() { # stdin is valid UTF-8 holding Chinese characters
    perl -e 'use Encode; local $/; my $s = eval { decode("UTF-8", <STDIN>, Encode::FB_CROAK) };
        exit(defined $s && $s =~ /\p{Han}/ ? 0 : 1);'
}
has_code() { [[ $1 =~ (^|[^0-9A-Za-z])[0-9A-Za-z]{4,8}([^0-9A-Za-z]|$) ]] && [[ $1 =~ [0-9] ]]; }
for enc in percent percent-u json; do
    curl -sS -o /dev/null -X POST -H "Content-Type: application/json" -d "{\"sms_encoding\":\"$enc\"}" "$BASE/_sim/config"
    before_money=$(userinfo Money)
    rent "$(MOB "$RECV_PID" 0 '' 0 0 0 0 1)"
    N=$RET
    if wait_sms "$RECV_PID" "$N"; then
        pass
        printf '%s' "$PTEXT" | is_han && pass || fail "SMS text is not Chinese UTF-8 after decoding ($enc): $PTEXT"
        has_code "$PTEXT" && pass || fail "SMS text holds no 4-8 character code ($enc): $PTEXT"
        eq "$(num "$(userinfo Money)")" "$(sub "$before_money" "$RECV_COST")" "SMS is charged ($enc)"
        # Without block nothing further is even queued for the number.
        pending=$(curl -sS "$BASE/_sim/rentals" | jq -r --arg n "$N" '.[] | select(.number == $n) | .pending_sms')
        eq "$pending" 0 "no second SMS queued without block ($enc)"
        poll "$RECV_PID" "$N"
        [ "$PCODE" != 0 ] && pass || fail "a second SMS without block ($enc)"
    else
        fail "no SMS within 6 s ($enc)"
    fi
    release_all "$N"
done
# A text with the characters the decoding must keep: percent sign, quotes, reverse solidus, Chinese.
rent "$(MOB "$RECV_PID" 1 '' 0 0 0 0 1)"
N=$RET
wait_sms "$RECV_PID" "$N" && pass || fail "no first SMS with block"
for enc in percent percent-u json; do
    curl -sS -o /dev/null -X POST -H "Content-Type: application/json" -d "{\"sms_encoding\":\"$enc\"}" "$BASE/_sim/config"
    TXT='【测试】验证码 A1b2%41 "引号" \反斜 100%'
    jq -n --arg n "$N" --arg t "$TXT" '{number: $n, text: $t}' >"$T/inj"
    curl -sS -o /dev/null -X POST -H "Content-Type: application/json" --data-binary @"$T/inj" "$BASE/_sim/inject"
    got=
    for _ in $(seq 1 60); do
        poll "$RECV_PID" "$N" || break
        if [ "$PCODE" = 0 ]; then
            [ "$PTEXT" = "$TXT" ] && got=1 && break
            continue # a further generated SMS of the block rental
        fi
        sleep 0.1
    done
    [ -n "$got" ] && pass || fail "injected SMS not delivered intact ($enc): '$PTEXT'"
done
release_all "$N"
poll "$RECV_PID" "$N" && [ "$PCODE" != 0 ] && pass || fail "GetMsg of a released number gives an SMS"

########################################################################## sending an SMS
section send
JAR="$T/jar.demo001"
rent "$(MOB "$SEND_PID" 0 '' 0 0 0 0 1)"
eq "$RCODE" 0 "renting for a send project"
S=$RET
send() { poster SendSms "$(jq -cn --arg p "$1" --arg m "$2" --arg r "$3" --arg t "$4" '{pid:$p,mob:$m,recvmob:$r,msg:$t}')" "$D1_COOKIE" &&
    jq -r '.d' "$T/r" >"$T/inner" && qi '.code | ir'; }
stat() { poster GetSendSmsStat "{\"pid\":\"$1\",\"mob\":\"$2\"}" "$D1_COOKIE" && jq -r '.d' "$T/r" >"$T/inner" && qi '.code | ir'; }
eq "$(send "$SEND_PID" "$S" 10690000000 '注册')" -2 "SendSms to a number not of the project"
eq "$(send "$SEND_PID" 13000000000 "$SEND_RECV" '注册')" -3 "SendSms from a number not rented"
rent "$(MOB "$RECV_PID" 0 '' 0 0 0 0 1)"
R0=$RET
eq "$(send "$RECV_PID" "$R0" "$SEND_RECV" '注册')" -5 "SendSms for a receive-only project"
release_all "$R0"
eq "$(send "$SEND_PID" "$S" "$SEND_RECV" '注册 "quoted" 文本')" 0 "SendSms"
first_state=$(stat "$SEND_PID" "$S")
[ "$first_state" = 0 ] || [ "$first_state" = 1 ] && pass || fail "delivery state right after sending: $first_state"
final=
for _ in $(seq 1 60); do
    st=$(stat "$SEND_PID" "$S")
    [ "$st" = 1 ] || [ "$st" = 2 ] && { final=$st; break; }
    [ "$st" = 0 ] || { fail "unexpected delivery state $st"; break; }
    sleep 0.1
done
eq "$final" 1 "delivery state of a plain text"
release_all "$S"
rent "$(MOB "$SEND_PID" 0 '' 0 0 0 0 1)"
S=$RET
eq "$(send "$SEND_PID" "$S" "$SEND_RECV" '发送失败 fail')" 0 "SendSms (to fail)"
final=
for _ in $(seq 1 60); do
    st=$(stat "$SEND_PID" "$S")
    [ "$st" = 0 ] || { final=$st; break; }
    sleep 0.1
done
eq "$final" 2 "delivery state of a failing text"
release_all "$S"
JAR="$T/jar.demo002"
LOW_SEND=$(jq -r '[.data[] | select(.Protype != "0" and .State == "正常" and ((.Cost | tonumber) <= 0.5))][0].PID // empty' "$T/allpros")
if [ -n "$LOW_SEND" ]; then
    rent "$(MOB "$LOW_SEND" 0 '' 0 0 0 0 1)"
    LOW_RECV=$(jq -r --arg p "$LOW_SEND" '.data[] | select(.PID == $p) | .RecvMob | split(",")[0]' "$T/allpros")
    out=$(D1_COOKIE=$D2_COOKIE; send "$LOW_SEND" "$RET" "$LOW_RECV" x)
    eq "$out" -4 "SendSms without balance"
    release_all "$RET"
fi
JAR="$T/jar.demo001"

########################################################################## blacklist
section blacklist
rent "$(MOB "$RECV_PID" 0 '' 0 0 0 0 1)"
B=$RET
rpc BlackList "{\"PID\":\"$RECV_PID\",\"Num\":\"$B\"}" && eq "$(dint)" 1 "BlackList"
rpc BlackList "{\"PID\":\"$RECV_PID\",\"Num\":\"$B\"}" && eq "$(dint)" 2 "BlackList again"
rpc DisposeNum "{\"mobile\":\"$B\"}" && [ "$(code)" != 0 ] && pass || fail "a blacklisted number is still rented"
rent "$(MOB "$RECV_PID" 0 "$B" 0 0 0 0 1)"
[ "$RCODE" != 0 ] && pass || fail "a blacklisted number can be rented again for the project"
JAR="$T/jar.none"
rpc BlackList "{\"PID\":\"$RECV_PID\",\"Num\":\"$B\"}" && [ "$(dint)" != 1 ] && pass || fail "BlackList without session"
JAR="$T/jar.demo001"

########################################################################## docking
section docking
ADJP() { echo "{\"Pno\":\"1\",\"size\":\"20\",\"itype\":\"$1\",\"Time\":\"\",\"endtime\":\"\",\"keywords\":\"\"}"; }
adj_members='[.data[] | [has("AdjID","PID","PName","UName","Cost","KPrice","Ukey","KKey","UPub","KPub","Info","isAdd")] | all] | all'
rpc GetAdjPros "$(ADJP '')" && inner object && {
    [ "$(qi '.total | ir')" -ge 1 ] && pass || fail "demo001 owns no offer"
    eq "$(qi "$adj_members")" true "docking members"
    eq "$(qi '[.data[].UName | ascii_downcase == "demo001"] | all')" true "own offers only"
    OWN=$(qi '.data[0].AdjID | tr')
}
rpc GetAdjPros "$(ADJP 0)" && inner object && {
    [ "$(qi '.total | ir')" -ge 2 ] && pass || fail "fewer than two public offers"
    eq "$(qi "$adj_members")" true "public docking members"
    OTHER=$(qi '[.data[] | select((.UName | ascii_downcase) != "demo001" and (.isAdd | tr) == "0")][0].AdjID | tr')
}
rpc AddPubAdj "{\"selid\":\"$OWN\"}" && eq "$(dint)" -1 "joining an own offer"
rpc AddPubAdj "{\"selid\":\"$OTHER\"}" && eq "$(dint)" 1 "AddPubAdj"
rpc GetMyAdj "$(ADJP 0)" && inner object && {
    eq "$(qi "$adj_members")" true "joined docking members"
    eq "$(qi "[.data[] | select(.AdjID == \"$OTHER\")] | length")" 1 "joined offer listed"
}
rpc GetAdjPros "$(ADJP 0)" && inner object &&
    eq "$(qi ".data[] | select(.AdjID == \"$OTHER\") | .isAdd | tr")" 1 "isAdd after joining"
rpc DelMyAdj "{\"selid\":\"$OTHER\"}" && eq "$(dint)" 1 "DelMyAdj"
rpc DelMyAdj "{\"selid\":\"$OTHER\"}" && [ "$(dint)" != 1 ] && pass || fail "leaving an offer twice"
rpc Add_AdjPro '{"UID":"","pid":"99999999","kpr":"1","up":"1","kp":"1","ti":""}' && eq "$(dtext)" -1 "Add_AdjPro unknown project"
rpc Add_AdjPro "{\"UID\":\"\",\"pid\":\"$RECV_PID\",\"kpr\":\"abc\",\"up\":\"1\",\"kp\":\"1\",\"ti\":\"\"}" && eq "$(dtext)" -3 "Add_AdjPro bad parameters"
rpc Add_AdjPro "{\"UID\":\"\",\"pid\":\"$RECV_PID\",\"kpr\":\"1\",\"up\":\"1\",\"kp\":\"0\",\"ti\":\"检查说明\"}" && eq "$(dtext)" 1 "Add_AdjPro"
rpc GetAdjPros "$(ADJP '')" && inner object
NEW=$(qi '[.data[] | select(.Info == "检查说明")][0].AdjID | tr')
[ -n "$NEW" ] && [ "$NEW" != null ] && pass || fail "the new offer is not listed"
JAR="$T/jar.dealer"
rpc GetAdjPros "$(ADJP '')" && inner object
DUK=$(qi '.data[0].Ukey | tr')
DKK=$(qi '.data[0].KKey | tr')
JAR="$T/jar.demo001"
EDIT() { echo "{\"aid\":\"$1\",\"ukey\":\"$2\",\"kkey\":\"$3\",\"upub\":\"1\",\"kpub\":\"1\"}"; }
rpc EditAdjPro "$(EDIT "$NEW" "$DUK" "CHKK$$")" && eq "$(dint)" -1 "EditAdjPro user key taken"
rpc EditAdjPro "$(EDIT "$NEW" "CHKU$$" "$DKK")" && eq "$(dint)" -2 "EditAdjPro dealer key taken"
rpc EditAdjPro "$(EDIT "$NEW" "$DUK" "$DKK")" && eq "$(dint)" -3 "EditAdjPro both keys taken"
rpc EditAdjPro "$(EDIT "$NEW" "CHKU$$" "CHKK$$")" && eq "$(dint)" 1 "EditAdjPro"
rpc DelAdjRecord "{\"selid\":\"$OTHER\"}" && [ "$(dint)" != 1 ] && pass || fail "deleting another user's offer"
rpc DelAdjRecord "{\"selid\":\"$NEW\"}" && eq "$(dint)" 1 "DelAdjRecord"

########################################################################## recharge
section recharge
rpc GetPayInfo '{"stype":"0"}' && inner object && {
    [ -n "$(qi '.alipay | tr')" ] && pass || fail "no alipay account"
    [ -n "$(qi '.cft | tr')" ] && pass || fail "no cft account"
}
m0=$(userinfo Money)
rpc Recharge '{"order":"2015052800040011100430018085423","paytype":"1","t":"0"}' && eq "$(code)" 1 "Recharge"
eq "$(num "$(qi '.credit | tr')")" 10.00 "credited amount"
eq "$(num "$(userinfo Money)")" "$(add "$m0" 10)" "balance after recharge"
rpc Recharge '{"order":"2015052800040011100430018085423","paytype":"1","t":"0"}' && eq "$(code)" -2 "order used"
[ "$(qi '.time | ir')" -gt 1400000000 ] && pass || fail "no time (seconds) of a used order"
rpc Recharge '{"order":"1214001101201510280143888312","paytype":"0","t":"0"}' && eq "$(code)" -2 "the demo's used order"
eq "$(num "$(qi '.credit | tr')")" 50.00 "credit of the used order"
rpc Recharge '{"order":"2099123100000000000000000000001","paytype":"1","t":"0"}' && eq "$(code)" 0 "unknown order"

########################################################################## records
section records
HIS() { echo "{\"Pno\":\"$1\",\"size\":\"30\",\"itype\":\"\",\"Time\":\"$2\",\"endtime\":\"$3\",\"keywords\":\"$4\"}"; }
declare -A FIELDS=(
    [GetMsgRecord]='Mob SMS ProName AddTime' [MySpend]='PName Price AddTime Info' [Deposit]='OrderNo Name Money AddDate'
    [CarPer]='PName Credit AddTime Mob' [WithDraw]='Money CreateDate AlipayName Type ExamDate Info' [GetMyPer]='Credit CreateDate')
for cmd in GetMsgRecord MySpend Deposit CarPer WithDraw GetMyPer; do
    rpc $cmd "$(HIS 1 '' '' '')" && inner object || continue
    total=$(qi '.total | ir')
    [ "$total" -ge 1 ] && pass || fail "$cmd: no history"
    n=$(qi '.data | length')
    eq "$n" "$((total < 30 ? total : 30))" "$cmd: entries on page 1"
    for f in ${FIELDS[$cmd]}; do
        eq "$(qi "[.data[] | has(\"$f\")] | all")" true "$cmd: member $f"
    done
    for f in AddTime AddDate CreateDate; do
        [[ " ${FIELDS[$cmd]} " == *" $f "* ]] && eq "$(qi "[.data[].$f | isdate] | all")" true "$cmd: $f is /Date(ms)/"
    done
done
rpc WithDraw "$(HIS 1 '' '' '')" && inner object && {
    eq "$(qi '[.data[].Type | ir] | unique | map(tostring) | join(",")')" "0,1,2" "withdrawal states"
    eq "$(qi '[.data[] | select((.Type | ir) != 0) | .ExamDate | isdate] | all')" true "ExamDate is /Date(ms)/"
}
rpc GetMsgRecord "$(HIS 1 '' '' '')" && inner object
ALL=$(qi '.total | ir')
[ "$ALL" -gt 30 ] && pass || fail "fewer than 31 SMS records"
rpc GetMsgRecord "$(HIS 2 '' '' '')" && inner object && eq "$(qi '.data | length')" $((ALL - 30)) "SMS records page 2"
KW=$(jq -r '.data[0].Mob' "$T/inner")
rpc GetMsgRecord "$(HIS 1 '' '' "$KW")" && inner object &&
    eq "$(qi "[.data[] | (.Mob + .SMS + .ProName) | contains(\"$KW\")] | all")" true "keyword filter"
rpc GetMsgRecord "$(HIS 1 '2015-06-01' '2015-06-30 23:59:59' '')" && inner object && {
    sub_total=$(qi '.total | ir')
    [ "$sub_total" -le "$ALL" ] && pass || fail "date range widens the list"
    eq "$(qi '[.data[].AddTime | capture("(?<ms>[0-9]+)").ms | tonumber | (. >= 1433116800000 and . < 1435708800000)] | all')" \
        true "date range"
}

########################################################################## money operations
section money
JAR="$T/jar.dealer"
WD() { echo "{\"UserName\":\"$1\",\"Money\":\"$2\",\"AlipayName\":\"dealer@example.org\",\"safepwd\":\"$3\",\"imgcode\":\"$4\"}"; }
rpc Add_WithDraw "$(WD dealer001 100 wrong-safe '')" && eq "$(dint)" -6 "withdrawal, safe password"
rpc Add_WithDraw "$(WD dealer001 100 safe123456 1234)" && eq "$(dint)" -5 "withdrawal, image code"
rpc Add_WithDraw "$(WD dealer001 99 safe123456 '')" && eq "$(dint)" -4 "withdrawal under 100"
rpc Add_WithDraw "$(WD dealer001 99999 safe123456 '')" && eq "$(dint)" -3 "withdrawal over the commission"
rpc Add_WithDraw "$(WD dealer001 100 safe123456 '')" && eq "$(dint)" 1 "Add_WithDraw"
rpc Add_WithDraw "$(WD dealer001 100 safe123456 '')" && eq "$(dint)" -100 "second withdrawal on one day"
eq "$(num "$(userinfo KCredit)")" 50.00 "commission after the withdrawal"
rpc AddToCost '{"Money":"10"}' && eq "$(dint)" -4 "AddToCost under the minimum"
rpc AddToCost '{"Money":"99999"}' && eq "$(dint)" -3 "AddToCost over the commission"
m0=$(userinfo Money)
rpc AddToCost '{"Money":"50"}' && eq "$(dint)" 1 "AddToCost"
eq "$(num "$(userinfo Money)")" "$(add "$m0" 50)" "balance after AddToCost"
JAR="$T/jar.demo001"
rpc AddToCost '{"Money":"100"}' && eq "$(dint)" -2 "AddToCost by a user"
rpc Add_WithDraw "$(WD demo001 100 safe123456 '')" && eq "$(dint)" -2 "withdrawal by a user"
PAY() { echo "{\"toUsers\":\"$1\",\"ToMoney\":\"$2\",\"SafePwd\":\"$3\"}"; }
rpc PayToUsers "$(PAY demo001 1 safe123456)" && eq "$(dint)" -3 "transfer to oneself"
rpc PayToUsers "$(PAY demo002 1 wrong-safe)" && eq "$(dint)" -4 "transfer, safe password"
rpc PayToUsers "$(PAY demo002 0 safe123456)" && eq "$(dint)" -5 "transfer of zero"
rpc PayToUsers "$(PAY demo002 99999 safe123456)" && eq "$(dint)" -6 "transfer over the balance"
rpc PayToUsers "$(PAY nobody-here 1 safe123456)" && eq "$(dint)" -7 "transfer to an unknown user"
m0=$(userinfo Money)
rpc PayToUsers "$(PAY demo002 1 safe123456)" && eq "$(dint)" 1 "PayToUsers"
eq "$(num "$(userinfo Money)")" "$(sub "$m0" 1)" "balance after the transfer"
rent "$(MOB "$RECV_PID" 0 '' 0 0 0 0 1)"
L=$RET
whole=$(userinfo Money)
rpc PayToUsers "$(PAY demo002 "$whole" safe123456)" && eq "$(dint)" -10 "transfer of money locked by a number"
release_all "$L"
JAR="$T/jar.demo002"
rpc PayToUsers "$(PAY demo001 1 safe123456)" && eq "$(dint)" -8 "transfer under 10 points"
JAR="$T/jar.demo001"

########################################################################## profile and passwords
section profile
CI() { echo "{\"QQ\":\"$1\",\"Email\":\"$2\",\"Phone\":\"13900000000\",\"safepwd\":\"$3\",\"imgcode\":\"$4\"}"; }
rpc ChangeInfo "$(CI 12345 "$D1_EMAIL" wrong-safe '')" && eq "$(dint)" -3 "ChangeInfo, safe password"
rpc ChangeInfo "$(CI 12345 "$D1_EMAIL" safe123456 1234)" && eq "$(dint)" -4 "ChangeInfo, image code"
rpc ChangeInfo "$(CI 12345 not-an-address safe123456 '')" && eq "$(dint)" -1 "ChangeInfo, bad data"
rpc ChangeInfo "$(CI 12345 "$D1_EMAIL" safe123456 '')" && eq "$(dint)" 1 "ChangeInfo"
eq "$(userinfo QQ)" 12345 "QQ after ChangeInfo"
rpc ChangePwd '{"NewPwd":"newpass123","OldPwd":"wrong-pass"}' && eq "$(dtext)" -1 "ChangePwd, old password"
rpc ChangePwd '{"NewPwd":"newpass123","OldPwd":"demo123456"}' && eq "$(dtext)" true "ChangePwd"
login demo001 newpass123 "$T/jar.demo001"
D1_COOKIE=$COOKIE
rpc ChangePwd '{"NewPwd":"demo123456","OldPwd":"newpass123"}' && eq "$(dtext)" true "ChangePwd back"
rpc Changesp '{"NP":"newsafe123","OP":"wrong-safe"}' && eq "$(dtext)" -1 "Changesp, old password"
rpc Changesp '{"NP":"newsafe123","OP":"safe123456"}' && eq "$(dtext)" true "Changesp"
rpc Changesp '{"NP":"safe123456","OP":"newsafe123"}' && eq "$(dtext)" true "Changesp back"

########################################################################## registration
section register
U="chk$$x"
rpc CheckName '{"username":"demo001"}' && [ "$(dint)" != 1 ] && pass || fail "CheckName of a taken name"
rpc CheckName "{\"username\":\"$U\"}" && eq "$(dint)" 1 "CheckName of a free name"
REG() { echo "{\"usertype\":\"0\",\"username\":\"$1\",\"pwd\":\"regpass1\",\"safepwd\":\"regsafe1\",\"email\":\"r@example.org\",\"qq\":\"10001\",\"phone\":\"13911112222\",\"regcode\":\"$2\",\"puid\":\"\"}"; }
rpc UserRegiste "$(REG "$U" 1234)" && eq "$(dtext)" -4 "UserRegiste, image code"
rpc UserRegiste "$(REG "$U" '')" && eq "$(dtext)" 1 "UserRegiste"
rpc UserRegiste "$(REG "$U" '')" && [ "$(dtext)" != 1 ] && pass || fail "registering a name twice"
rpc CheckName "{\"username\":\"$U\"}" && [ "$(dint)" != 1 ] && pass || fail "CheckName after registering"
login "$U" regpass1 "$T/jar.new"
JAR="$T/jar.demo001"

########################################################################## password mail
section mail
MAIL() { poster SendEmail "$(jq -cn --arg u "$1" --arg e "$2" '{UName:$u,EMail:$e}')" ""; }
MAIL demo001 "$D1_EMAIL" && eq "$(jq -c '.d' "$T/r")" "$(jq -cn --arg e "$D1_EMAIL" '$e')" "SendEmail gives the address"
MAIL nobody-here "$D1_EMAIL" && eq "$(jq -c '.d' "$T/r")" '"0"' "SendEmail, unknown user"
MAIL demo001 other@example.org && eq "$(jq -c '.d' "$T/r")" '"1"' "SendEmail, wrong address"

########################################################################## session end
section logout
curl -sS -o /dev/null -d '' "$BASE/_sim/sessions/clear"
rpc GetUserInfo "" && eq "$(dtext)" 0 "GetUserInfo after the session ended"
rpc GetPros_User "$(LIST 1 30 '' 0 '')" && eq "$(dtext)" 0 "GetPros_User after the session ended"

echo "protocol_check: $CHECKS checks, $FAILS failed"
[ "$FAILS" -eq 0 ]
