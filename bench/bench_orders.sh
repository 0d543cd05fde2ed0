# Shared by the import benchmarks (sourced): the client of the test server, the table of the
# generated orders, and a session that loads a file of them into it.

sql() {
  mariadb --no-defaults --local-infile=1 -h "$CORVINA_TEST_DB_HOST" -P "$CORVINA_TEST_DB_PORT" \
    -u "$CORVINA_TEST_DB_USER" -p"$CORVINA_TEST_DB_PASSWORD" "$CORVINA_TEST_DB_SCHEMA" -N -e "$1"
}

create_bench_orders() {
  sql "DROP TABLE IF EXISTS bench_orders;
CREATE TABLE bench_orders (
  id INT PRIMARY KEY, order_date DATE, ship_date DATE, customer VARCHAR(80), city VARCHAR(40),
  qty INT, unit_price DECIMAL(12,2), amount DECIMAL(14,2), discount DECIMAL(5,2), note VARCHAR(200)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;"
}

# write_bench_session SESSION-FILE SOURCE-FILE [LOAD-TYPE] [MORE-LINES]
write_bench_session() {
  cat >"$1" <<INI
[Load]
ConvertType=TxtToTable
SourceType=Txt
DestType=Table
SourceStoreType=File
SourceFile=$2
SourceEncodingName=UTF-8
TxtStartRow=1
SourceDelimiter=,
SourceQuotedBy="
SourceHeader=-1
SourceMultiLine=0
SourceColumnCount=0
DestSchema=$CORVINA_TEST_DB_SCHEMA
DestTable=bench_orders
LoadType=${3:-0}
DestFields=id#int##|order_date#date#dd/mm/yyyy#|ship_date#date#dd/mm/yyyy#|customer#varchar(80)##|city#varchar(40)##|qty#int##|unit_price#decimal(12,2)##|amount#decimal(14,2)##|discount#decimal(5,2)##|note#varchar(200)##
ErrorsToAllow=0
${4:-}
INI
}
