rem Skips frames already rendered; after a failed render, goto stop ends the batch file: no copy holds :stop
if exist $#.tga goto ok#
call render $.vue # $#.tga
if errorlevel 1 goto stop
:ok#
