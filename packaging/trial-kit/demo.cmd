@echo off
rem Velotrix @PROJECT_VERSION@ trial kit: the sensor at work on this machine, without an
rem SAP system. Starts the simulated SAP systems of demo\scenario.json (sapsim.exe,
rem on loopback addresses only), runs velotrix.exe against them four times, each
rem document under a heading with its command line, and stops sapsim again.
rem Exit status 0 when every run ended with 0, otherwise 1.
rem
rem velotrix.exe loads the stand-in sapnwrfc.dll (or librfc32.dll) from its own
rem folder; the stand-ins connect to loopback addresses and to nothing else.
rem The runs read the profiles of demo\: DIALECT=Quillon prints the same XML
rem document as PRTG's default dialect, but opens the profile where the command
rem line names it, so the demo needs no PRTG installation and changes nothing
rem outside a folder of its own under %TEMP%.
setlocal EnableExtensions DisableDelayedExpansion

set "KIT=%~dp0"
set "WORK=%TEMP%\velotrix-demo-%RANDOM%%RANDOM%"
set "SAPSIM_PID="
set "FAILED=0"

rem Double-clicked (cmd /c with this file), the window stays open at the end.
rem Only plain "if errorlevel" and "goto" steer this file: Wine's cmd, where
rem the kit is tested, differs from Windows in "||" and in some expansions.
setlocal EnableDelayedExpansion
set "CALLER=!cmdcmdline!"
set "ASKED="
if defined CALLER if /i not "!CALLER:%~nx0=!"=="!CALLER!" set "ASKED=1"
endlocal & set "PAUSE_AT_END=%ASKED%"

mkdir "%WORK%"
if errorlevel 1 goto no_work
copy /y "%KIT%demo\*.*" "%WORK%\" >nul

start "sapsim" /b "%KIT%sapsim.exe" --pid-file "%WORK%\sapsim.pid" --log "%WORK%\sapsim.log" "%WORK%\scenario.json" >"%WORK%\sapsim.out" 2>"%WORK%\sapsim.err"
"%KIT%sapsim.exe" --wait-ready "%WORK%\sapsim.out" "%WORK%\sapsim.err"
if errorlevel 1 (
  echo demo.cmd: sapsim did not start. The demo needs the loopback addresses of
  echo demo\scenario.json, port 3300: is another demo running?
  set "FAILED=1"
  goto stop
)
set /p SAPSIM_PID=<"%WORK%\sapsim.pid"

echo Velotrix demo: simulated SAP systems PRD, QAS, DEV (rejects the logon), TST (no XMB
echo interface) and SBX (drops the connection), served by sapsim.exe on loopback addresses.
echo The profiles are those of demo\, copied to %WORK%.
pushd "%WORK%"
set "TITLE=single-system run: work processes of PRD, busy/total per class"
set "ARGS=PRD DIALECT=Quillon"
call :show
set "TITLE=percent run: the same system, busy work processes in percent"
set "ARGS=PRD PERCENT DIALECT=Quillon"
call :show
set "TITLE=GLOBAL run: group ALL of "SAP Cartulan.Gbl", one channel per system"
set "ARGS=GLOBAL ALL DIALECT=Quillon"
call :show
set "TITLE=ITEM= run: the systems of "Cartulan.Prf", the item Used Dialog"
set "ARGS=Cartulan ITEM=Used:Dialog DIALECT=Quillon"
call :show
popd
echo.
echo In PRTG the sensor's Parameters field holds the same words without DIALECT=, for
echo example "PRD PERCENT"; see README.txt.

:stop
if defined SAPSIM_PID taskkill /f /pid %SAPSIM_PID% >nul 2>&1
rd /s /q "%WORK%" 2>nul
rem Once more after a second, should sapsim still have held its files open.
if exist "%WORK%" ping -n 2 127.0.0.1 >nul
if exist "%WORK%" rd /s /q "%WORK%" 2>nul

:end
if defined PAUSE_AT_END pause
exit /b %FAILED%

:no_work
echo demo.cmd: cannot create the folder "%WORK%"
set "FAILED=1"
if defined PAUSE_AT_END pause
exit /b %FAILED%

rem One run of the sensor: TITLE and ARGS.
:show
echo.
echo ==== %TITLE%
echo ^> velotrix.exe %ARGS%
"%KIT%velotrix.exe" %ARGS%
set "STATUS=%ERRORLEVEL%"
echo [exit status %STATUS%]
if not "%STATUS%"=="0" set "FAILED=1"
goto :eof
