rem Skips frames rendered before; after a failed render, goto stop ends the batch: no copy has :stop
if exist $#.tga goto ok#
call render $.vue # $#.tga
if errorlevel 1 goto stop
:ok#
