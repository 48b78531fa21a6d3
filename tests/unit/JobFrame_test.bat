@echo off
echo ran>"%5"
subst w: "%4"
echo Error: version %1 dev %4
echo Error: script %~nx0
echo Position:40
%3
subst w: /d
echo Position:100
