#!/usr/bin/env bash
# Renders every window of the desktop program into OUT_DIR as PNG files under a virtual display,
# with the private MariaDB of the tests for realistic content, and checks each picture: present,
# the size of its window, more than one colour (the tool checks the last two).
#   scripts/screenshots.sh OUT_DIR [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:?usage: screenshots.sh OUT_DIR [BUILD_DIR]}
build=${2:-build}
tool="$build/apps/corvina-screenshots/corvina-screenshots"
[ -x "$tool" ] || { echo "screenshots: $tool is not built (configure with -DCORVINA_GUI=ON)"; exit 1; }

eval "$(bash scripts/services/mariadb.sh start | grep '^export ')"
eval "$(bash scripts/services/http.sh start | grep '^export ')"
rm -rf "$out"
mkdir -p "$out"
# Settings and saved connections of the pictures stay in a folder of their own.
state=$(mktemp -d)
trap 'rm -rf "$state"' EXIT
export HOME="$state" XDG_DATA_HOME="$state/data" XDG_CONFIG_HOME="$state/config"
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1280x800x24" "$tool" "$out"

expected=(main_logged_off main_logged_on start_dialog log_window logon_mysql logon_ssh about error_report)
expected+=(notify_update check_update report_answer)
expected+=(select_convert_type wizard_file_page wizard_folder_page wizard_first_source_page wizard_url_page)
expected+=(wizard_target_page wizard_summary_page save_session wizard_convert_running wizard_convert_done wizard_convert_folder)
expected+=(main_sql_grid main_sql_error main_tree_popup text_window file_viewer db_information)
expected+=(create_table_design create_table_sql create_table_indexes sql_message options table_struct)
expected+=(batch_dialog task_list task_wizard_custom_data task_wizard_task_name task_wizard_trigger_details)
expected+=(task_wizard_account_info task_wizard_finish task_properties)
missing=0
for name in "${expected[@]}"; do
  [ -s "$out/$name.png" ] || { echo "screenshots: $name.png is missing"; missing=1; }
done
[ "$missing" -eq 0 ] || exit 1
echo "screenshots: ${#expected[@]} windows in $out"
