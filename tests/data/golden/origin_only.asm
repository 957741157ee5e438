        .ORIG x3000
        .END
